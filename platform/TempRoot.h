// The per-user temporary root: <$TMPDIR or /tmp>/kesp-<uid>, mode 0700.
//
// A shared temporary folder is open to anyone, so the root is only used when it is a real
// directory (not a symbolic link), owned by this user and private to them (mode exactly 0700).
// The checks are made on the opened directory itself, never following a planted link.
#pragma once

#include <optional>
#include <string>

class TempRoot {
public:
    // The checked root of this user, created when missing; nullopt (and why in *error) when it is unsafe.
    static std::optional<std::string> User(std::string* error = nullptr);
    // <$TMPDIR or /tmp>/kesp-<uid>, not yet checked. A relative TMPDIR is ignored.
    static std::string DefaultPath();
    // Creates 'path' with mode 0700 when it does not exist, then checks it as above.
    static bool Prepare(const std::string& path, std::string* error = nullptr);
};
