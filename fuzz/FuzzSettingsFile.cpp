// Settings files from the fuzzer's bytes: whatever reads back is written again and reads back the same.
#include "FuzzInput.h"

#include "platform/SettingsFileFormat.h"
#include "platform/SettingsKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SettingsKey first = SettingsFileFormat::Read(text);
    const std::string written = SettingsFileFormat::Write(first);
    const SettingsKey second = SettingsFileFormat::Read(written);
    FUZZ_CHECK(SettingsFileFormat::Write(second) == written, "a settings file does not read back as written");
    return 0;
}
