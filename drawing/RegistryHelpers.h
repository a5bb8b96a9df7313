// Reading typed values from the settings store.
#pragma once

#include <string>

class SettingsStore;

// A double stored as its 8 bytes (little-endian) in a binary value; false when the value is
// missing, of another type or of another size.
bool RegQueryDouble(const SettingsStore& store, const std::string& key, const std::string& name, double& out);
