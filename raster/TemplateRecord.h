// Named convolution templates and their place in the settings store.
//
// The templates live under "Software\KESP\CAD\RasterTemplate", one sub-key "Template-<i>" per
// template, numbered from 0 without gaps in list order. Numbers are stored as text with four decimals.
#pragma once

#include "raster/RasterEngine.h"

#include <cstdint>
#include <string>
#include <vector>

class SettingsStore;

inline constexpr const char* kRasterTemplateKey = "Software\\KESP\\CAD\\RasterTemplate";

class TemplateRecord {
public:
    TemplateRecord();

    // Width x height coefficients, all 1.0.
    void AllocateCoefficients();
    // Reads the record's values from the key; false when one is missing, of the wrong type or invalid
    // (a size other than 3 or 5, a centre outside the template). What was read before stays, and the
    // record is always a valid template.
    bool LoadFromKey(const SettingsStore& store, const std::string& key);
    // False at the first value that cannot be written.
    bool SaveToKey(SettingsStore& store, const std::string& key) const;

    TemplateWindow Window() const;

    std::string name = "noname template";
    int32_t width = 3;
    int32_t height = 3;
    int32_t centreX = 1;
    int32_t centreY = 1;
    std::vector<double> coefficients;
    double factor = 1.0 / 9.0;
};

using TemplateList = std::vector<TemplateRecord>;

// Replaces the list by the stored templates; false (empty list) when the key does not exist. A
// template that cannot be read completely stays in the list with what was read.
bool LoadTemplates(const SettingsStore& store, TemplateList& templates);
// Writes the list so that afterwards exactly Template-0 .. Template-(n-1) exist. The list is written
// to a staging key first: when that fails the stored templates stay as they were.
bool SaveTemplates(SettingsStore& store, const TemplateList& templates);

// The leading decimal number of the text, 0 when there is none (locale-independent).
double LeadingNumber(const std::string& text);
