// Settings of the tracer in the per-user settings store, below the application key
// "Software\KESP\CAD".
//
// Values follow the tracer's storage conventions: integers and flags as DWORD, doubles as 8-byte
// little-endian IEEE binaries, names as strings. A reader accepts a value only when its type and
// size are the expected ones, so a value of another type counts as missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class SettingsStore;

// The application key below which every tracer setting lives.
constexpr const char* kTraceAppKey = "Software\\KESP\\CAD";

// The store the tracer reads and writes: the user's store unless a test put another in place.
SettingsStore& TraceRegistryStore();
// Makes the tracer use another store (null: the user's store again). For tests.
void SetTraceRegistryStore(SettingsStore* store);

// "Software\KESP\CAD\" + sub-key path.
std::string TraceAppKeyPath(const std::string& subKey);

// Readers: nullopt when the value is missing or has the wrong type or size.
std::optional<uint32_t> ReadTraceDword(const std::string& key, const std::string& name);
std::optional<double> ReadTraceDouble(const std::string& key, const std::string& name);
// Strings are read into a 512-byte buffer: a string that does not fit with its terminating zero
// cannot be read.
std::optional<std::string> ReadTraceString(const std::string& key, const std::string& name);

// Writers: false when the store could not be written.
bool WriteTraceDword(const std::string& key, const std::string& name, uint32_t value);
bool WriteTraceDouble(const std::string& key, const std::string& name, double value);
bool WriteTraceString(const std::string& key, const std::string& name, const std::string& value);

// Shows "WriteRegistryFailMsg" through the tracer's message notifier.
void ShowWriteRegistryFailMessage();

// Names compared as the settings store compares them: ASCII letters without regard to case.
bool EqualsNoCase(const std::string& a, const std::string& b);
