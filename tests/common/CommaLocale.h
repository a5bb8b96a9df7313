// Makes a comma-decimal locale the process locale while alive, and restores the previous one after.
// The setup script generates de_DE.UTF-8; without it, one is built from the system's locale sources
// into a scratch folder. Active() tells whether the decimal point is now a comma.
#pragma once

#include "common/ScratchDir.h"

#include <clocale>
#include <cstdlib>
#include <string>

class CommaLocale {
public:
    CommaLocale()
    {
        previous_ = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_ALL, name))
                return;
        }
        const std::string command = "localedef -i de_DE -f UTF-8 " + dir_.File("de_DE.UTF-8") + " >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", dir_.Path().c_str(), 1);
            std::setlocale(LC_ALL, "de_DE.UTF-8");
            unsetenv("LOCPATH");
        }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return std::localeconv()->decimal_point == std::string(","); }

private:
    std::string previous_;
    ScratchDir dir_;
};
