// The tests' own document types: a file document whose file is the stream header followed by one
// text.
#pragma once

#include <string>

#include "foundation/error.h"
#include "foundation/stream.h"
#include "framework/document.h"

class TextFileDoc : public DVFileDocument {
public:
    std::string text;

    int32_t ReadData() override { return ReadFile(&FileSpec); }
    int32_t WriteData() override { return WriteFile(&FileSpec); }
    int32_t FreeData() override
    {
        text.clear();
        return gError.GetCode();
    }
    int32_t ReadContents(DVStream& s) override
    {
        if (ErrorPending())
            return gError.GetCode();
        char* t = nullptr;
        s.Read(t);
        text = t != nullptr ? t : "";
        delete[] t;
        return gError.GetCode();
    }
    int32_t WriteContents(DVStream& s) override
    {
        if (ErrorPending())
            return gError.GetCode();
        s.Write(text.c_str());
        return gError.GetCode();
    }
    // A change as the user makes it: the new text, one more change.
    void Edit(const std::string& t)
    {
        text = t;
        IncrementChangeCount();
    }
};
