// Numbers as stored files spell them: a '.' before the decimals, whatever locale the program runs
// in. The GUI toolkit takes the user's locale at start-up, and in many of them a ',' stands before
// the decimals: printf and strtod would then write files that no other program reads, and read
// none of the files that the others wrote.
#pragma once

#include <clocale>

// For the time of its life, this thread formats and parses numbers (printf, scanf, strtod) as the
// C locale does; the thread's locale before it comes back afterwards. Cheap: meant for the one
// function that writes or reads a stored value.
class CNumbers {
public:
    CNumbers();
    ~CNumbers();
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t was_ = nullptr;
};
