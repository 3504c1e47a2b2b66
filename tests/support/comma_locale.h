// A locale in which a ',' stands before the decimals of numbers, as in the locales of many users,
// made for the tests by the system's localedef into a scratch folder (the C library finds it there
// through LOCPATH); its other categories are the POSIX ones (in this process: the process's own).
// Made once per process.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

class CommaLocale {
public:
    static constexpr const char* kName = "comma";

    static const CommaLocale& Get()
    {
        static const CommaLocale made;
        return made;
    }
    // Null where it could not be made (no localedef on the machine): the test is then skipped.
    locale_t Locale() const { return locale_; }
    // The folder that LOCPATH names for a program to be run in the locale (LC_ALL=kName).
    const std::string& Folder() const { return dir_.Path(); }

private:
    CommaLocale()
    {
        const std::string source = dir_.File("comma.def");
        std::string def = "comment_char %\nescape_char /\n";
        for (const char* c : {"LC_CTYPE", "LC_COLLATE", "LC_MONETARY", "LC_TIME", "LC_MESSAGES"})
            def += std::string(c) + "\ncopy \"POSIX\"\nEND " + c + "\n";
        def += "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
        TempDir::Spit(source, def);
        // localedef warns of the categories left out (and says so in its exit code): what counts
        // is whether the locale can be taken.
        const std::string make = "localedef -i '" + source + "' -f ANSI_X3.4-1968 '" + dir_.File(kName) +
                                 "' >/dev/null 2>&1";
        if (std::system(make.c_str()) == -1)
            return;
        // Taken through setlocale for LC_NUMERIC alone and copied: newlocale would keep the
        // path list that LOCPATH gives it for good, which the leak checker reports.
        const char* was = getenv("LOCPATH");
        const std::string kept = was != nullptr ? was : "";
        const std::string numeric = setlocale(LC_NUMERIC, nullptr);
        setenv("LOCPATH", dir_.Path().c_str(), 1);
        if (setlocale(LC_NUMERIC, kName) != nullptr)
            locale_ = duplocale(LC_GLOBAL_LOCALE);
        if (was != nullptr)
            setenv("LOCPATH", kept.c_str(), 1);
        else
            unsetenv("LOCPATH");
        setlocale(LC_NUMERIC, numeric.c_str());
        char probe[16];
        if (locale_ != nullptr) {
            const locale_t before = uselocale(locale_);
            snprintf(probe, sizeof probe, "%.1f", 0.5);
            uselocale(before);
            if (std::string(probe) != "0,5") {
                freelocale(locale_);
                locale_ = nullptr;
            }
        }
    }
    ~CommaLocale()
    {
        if (locale_ != nullptr)
            freelocale(locale_);
    }

    TempDir dir_;
    locale_t locale_ = nullptr;
};

// For the time of its life this thread runs in the comma locale, as a program does whose user's
// locale it is; without the locale (see CommaLocale) nothing changes and Entered() is false.
class InCommaLocale {
public:
    InCommaLocale()
    {
        if (locale_t l = CommaLocale::Get().Locale())
            was_ = uselocale(l);
    }
    ~InCommaLocale()
    {
        if (was_ != nullptr)
            uselocale(was_);
    }
    InCommaLocale(const InCommaLocale&) = delete;
    InCommaLocale& operator=(const InCommaLocale&) = delete;
    bool Entered() const { return was_ != nullptr; }

private:
    locale_t was_ = nullptr;
};
