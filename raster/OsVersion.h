// Which family of operating system the program runs on, fixed once at start-up.
//
// The scanner bridge runs TWAIN work on a thread of its own except on the old Windows 95/98
// family. Every system this program runs on gives its programs real threads, as the NT family
// does, so kind is always kNtFamily here.
#pragma once

#include <cstdint>

class OsVersion {
public:
    static constexpr int32_t kUnknown = 0;
    static constexpr int32_t kWin32s = 1;
    static constexpr int32_t kNtFamily = 2;
    static constexpr int32_t kWindows95 = 3;
    static constexpr int32_t kWindows98OrMe = 4;

    OsVersion();

    int32_t kind = kUnknown;
};

// The one probe, constructed during static initialisation.
extern const OsVersion theOsVersion;
