// The project's own string, as the saves take a name in it.
#pragma once

class DVString {
public:
    explicit DVString(const char* text);
    ~DVString();
    DVString(const DVString&) = delete;
    DVString& operator=(const DVString&) = delete;
    const char* CStr() const;

private:
    char* text_;
};
