/*
 * Stores TemplateRecord values under settings keys, as a name, DWORD sizes and centre, and numbers
 * written as text, and reads them back with range checks. LoadTemplates walks the numbered
 * sub-keys from 0 until one is missing. SaveTemplates first writes the whole list under a staging
 * key to see that the store takes it. It then writes the real key and removes the sub-keys outside
 * the list's numbering.
 */
#include "raster/TemplateRecord.h"

#include "platform/SettingsStore.h"

#include <cstdlib>
#include <optional>
#include <locale>
#include <sstream>

namespace {

constexpr const char* kStagingKey = "Software\\KESP\\CAD\\RasterTemplate.saving";
// Limits that include the terminating zero: a name may have at most 254 characters, a number at
// most 19.
constexpr size_t kNameBuffer = 255;
constexpr size_t kNumberBuffer = 20;

std::string SubKey(const std::string& key, size_t index)
{
    return key + "\\Template-" + std::to_string(index);
}

// Fixed four decimals in the classic locale, so 1.0 / 9.0 is stored as 0.1111, with a point
// whatever the user's locale.
std::string FormatNumber(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed);
    text.precision(4);
    text << value;
    return text.str();
}

// A string value that fits its buffer (with the terminating zero) and is not empty.
std::optional<std::string> ReadText(const SettingsStore& store, const std::string& key, const char* name,
                                    size_t buffer)
{
    std::optional<std::string> text = store.GetString(key, name);
    if (!text || text->empty() || text->size() >= buffer)
        return std::nullopt;
    return text;
}

std::optional<double> ReadNumber(const SettingsStore& store, const std::string& key, const std::string& name)
{
    const std::optional<std::string> text = ReadText(store, key, name.c_str(), kNumberBuffer);
    if (!text)
        return std::nullopt;
    // Text that does not start with a number still counts as read, as 0. Only missing, empty or
    // overlong text fails.
    return LeadingNumber(*text);
}

// Stops at the first key or value that fails, leaving what was written so far.
bool WriteAll(SettingsStore& store, const std::string& root, const TemplateList& templates)
{
    if (!store.CreateKey(root))
        return false;
    for (size_t i = 0; i < templates.size(); ++i)
        if (!store.CreateKey(SubKey(root, i)) || !templates[i].SaveToKey(store, SubKey(root, i)))
            return false;
    return true;
}

} // namespace

double LeadingNumber(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    // Reads as much of a number as the text begins with, so 2.5x gives 2.5 and abc gives 0.
    return in.fail() ? 0.0 : value;
}

TemplateRecord::TemplateRecord()
{
    AllocateCoefficients();
}

void TemplateRecord::AllocateCoefficients()
{
    coefficients.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 1.0);
}

TemplateWindow TemplateRecord::Window() const
{
    TemplateWindow window;
    window.width = width;
    window.height = height;
    window.centreX = centreX;
    window.centreY = centreY;
    window.factor = factor;
    const bool complete = coefficients.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    // Null when width and height no longer match the vector's length. Otherwise the pointer is
    // into this record's vector, and it lasts only while that vector is neither reallocated nor
    // destroyed.
    window.coefficients = complete ? coefficients.data() : nullptr;
    return window;
}

bool TemplateRecord::LoadFromKey(const SettingsStore& store, const std::string& key)
{
    const std::optional<std::string> storedName = ReadText(store, key, "Name", kNameBuffer);
    if (!storedName)
        return false;
    name = *storedName;
    const auto w = store.GetDword(key, "Width");
    const auto h = store.GetDword(key, "Height");
    if (!w || !h || *w != *h || (*w != 3 && *w != 5))
        return false;
    const auto size = static_cast<int32_t>(*w);
    const auto cx = store.GetDword(key, "CenX");
    const auto cy = store.GetDword(key, "CenY");
    if (!cx || !cy || *cx >= *w || *cy >= *h)
        return false;
    const std::optional<double> storedFactor = ReadNumber(store, key, "DBCoef");
    if (!storedFactor)
        return false;
    // Size, centre and factor are all checked before any of them changes, so a rejected key leaves
    // them as they were; only the name has already been replaced.
    if (size != width || size != height) {
        width = height = size;
        AllocateCoefficients();
    }
    centreX = static_cast<int32_t>(*cx);
    centreY = static_cast<int32_t>(*cy);
    factor = *storedFactor;
    // Coefficients are read as DB0 .. DB8 or DB0 .. DB24. A missing one ends the loop with the
    // earlier ones already overwritten.
    for (size_t k = 0; k < coefficients.size(); ++k) {
        const std::optional<double> value = ReadNumber(store, key, "DB" + std::to_string(k));
        if (!value)
            return false;
        coefficients[k] = *value;
    }
    return true;
}

bool TemplateRecord::SaveToKey(SettingsStore& store, const std::string& key) const
{
    if (!store.SetString(key, "Name", name) || !store.SetDword(key, "Width", static_cast<uint32_t>(width)) ||
        !store.SetDword(key, "Height", static_cast<uint32_t>(height)) ||
        !store.SetDword(key, "CenX", static_cast<uint32_t>(centreX)) ||
        !store.SetDword(key, "CenY", static_cast<uint32_t>(centreY)) ||
        !store.SetString(key, "DBCoef", FormatNumber(factor)))
        return false;
    for (size_t k = 0; k < coefficients.size(); ++k)
        if (!store.SetString(key, "DB" + std::to_string(k), FormatNumber(coefficients[k])))
            return false;
    return true;
}

bool LoadTemplates(const SettingsStore& store, TemplateList& templates)
{
    templates.clear();
    if (!store.KeyExists(kRasterTemplateKey))
        return false;
    for (size_t i = 0;; ++i) {
        const std::string key = SubKey(kRasterTemplateKey, i);
        if (!store.KeyExists(key))
            break;
        // A record that fails to load is kept as it stands. Reading stops at the first missing
        // index, so from Template-0, Template-1 and Template-3 only two are loaded.
        templates.emplace_back().LoadFromKey(store, key);
    }
    return true;
}

bool SaveTemplates(SettingsStore& store, const TemplateList& templates)
{
    // A failed write must not cost the stored templates: write them all aside first, and only then
    // replace the real key, whose sub-keys are rewritten value by value and the surplus ones removed.
    store.DeleteKey(kStagingKey);
    const bool staged = WriteAll(store, kStagingKey, templates);
    // The staging key is removed whether or not the writes succeeded; it only shows that every
    // value can be written before the real key is touched.
    store.DeleteKey(kStagingKey);
    if (!staged)
        return false;
    if (!WriteAll(store, kRasterTemplateKey, templates))
        return false;
    for (const std::string& name : store.SubKeys(kRasterTemplateKey)) {
        const std::string prefix = "Template-";
        // Only names that are exactly Template-<i> with i below the list size are kept. With two
        // templates, Template-2, Template-01 (strtoul gives 1 but the text differs) and any other
        // name are deleted.
        const bool numbered = name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
        const size_t index = numbered ? std::strtoul(name.c_str() + prefix.size(), nullptr, 10) : 0;
        if (!numbered || index >= templates.size() || name != "Template-" + std::to_string(index))
            store.DeleteKey(kRasterTemplateKey + std::string("\\") + name);
    }
    return true;
}
