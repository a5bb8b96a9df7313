/*
 * Holds the trace configuration: its defaults, three built-in chart-type presets, copying, and
 * storing chart types in the settings store. A chart type covers only the centre-line fields. The
 * three Set…ChartType methods write those fields, and SetDefaults calls the default one before
 * filling in the rest of the record. SaveChartType writes the fields under one subkey of
 * "OptionList", and LoadChartType reads them back or falls back to a preset. GetChartTypeNames and
 * DeleteChartType list and remove those subkeys.
 */
#include "trace/TraceOptions.h"

#include "platform/SettingsStore.h"
#include "trace/TraceRegistry.h"
#include "trace/TraceText.h"

namespace {

constexpr const char* kDefaultChartType = "pre_Default";
constexpr const char* kEngineeringChartType = "pre_Engineering";
constexpr const char* kTopographyChartType = "pre_Topography";

std::string ChartTypeKey(const std::string& name)
{
    return TraceAppKeyPath("OptionList\\" + name);
}

// A stored DWORD counts as true when nonzero, so 2 reads as true; a missing value gives fallback.
bool ReadFlag(const std::string& key, const char* name, bool fallback)
{
    const auto value = ReadTraceDword(key, name);
    return value ? *value != 0 : fallback;
}

// Used to initialise TraceSettings below, so the global starts with SetDefaults applied rather
// than the bare member initialisers.
TraceOptions MakeDefaultSettings()
{
    TraceOptions options;
    options.SetDefaults();
    return options;
}

} // namespace

TraceOptions TraceSettings = MakeDefaultSettings();

// Each colour is computed from its index right after the index is set, so each pair agrees; only
// the background passes true as GetIndexColor's third argument. SetDefaultChartType does not touch
// s_WidthSeries, so it keeps whatever it held.
void TraceOptions::SetDefaults()
{
    SetDefaultChartType();
    outline.SetDefaults();
    fillPattern.SetDefaults();
    i_MaxChordStep = 128;
    i_AutoTraceWhat = kCenterLine;
    i_Gray = 128;
    b_AutoGray = true;
    c_NormalColorIndex = 5;
    c_NormalColor = GetIndexColor(c_NormalColorIndex, nullptr, false);
    c_SelectColorIndex = 1;
    c_SelectColor = GetIndexColor(c_SelectColorIndex, nullptr, false);
    c_BackGroundColorIndex = 7;
    c_BackGroundColor = GetIndexColor(c_BackGroundColorIndex, nullptr, true);
    c_OsnapBoxColorIndex = 6;
    c_OsnapBoxColor = GetIndexColor(c_OsnapBoxColorIndex, nullptr, false);
    c_GripBoxColorIndex = 214;
    c_GripBoxColor = GetIndexColor(c_GripBoxColorIndex, nullptr, false);
    c_SelGripBoxColorIndex = 3;
    c_SelGripBoxColor = GetIndexColor(c_SelGripBoxColorIndex, nullptr, false);
    GridPointType = 0;
    i_GripBoxHalfWidth = 4;
    i_VectorFileFormat = 1;
}

void TraceOptions::SetDefaultChartType()
{
    ModalName = kDefaultChartType;
    b_CalcWidth = true;
    b_DelLine = true;
    i_DelLine_Length = 10;
    d_MaxDis = 2.0;
    b_ForceOrtho = true;
    s_AngleSeries.SetDefault();
    b_Connect = true;
    i_ConDis = 5;
    b_RecogniseCirArc = true;
}

// Differs from the default preset only in b_CalcWidth false, i_DelLine_Length 5 and i_ConDis 9.
void TraceOptions::SetEngineeringChartType()
{
    ModalName = kEngineeringChartType;
    b_CalcWidth = false;
    b_DelLine = true;
    i_DelLine_Length = 5;
    d_MaxDis = 2.0;
    b_ForceOrtho = true;
    s_AngleSeries.SetDefault();
    b_Connect = true;
    i_ConDis = 9;
    b_RecogniseCirArc = true;
}

// Turns off line deletion, width calculation, orthogonal forcing and arc recognition, and sets the
// tolerance to 1.0 instead of 2.0; i_DelLine_Length and s_AngleSeries keep their previous values.
void TraceOptions::SetTopographyChartType()
{
    ModalName = kTopographyChartType;
    b_DelLine = false;
    b_CalcWidth = false;
    d_MaxDis = 1.0;
    b_ForceOrtho = false;
    b_Connect = true;
    i_ConDis = 5;
    b_RecogniseCirArc = false;
}

// The two grip-box colours are recomputed from the copied indices through GetIndexColor, while
// every other colour is taken as stored. Copying a record onto itself does nothing.
void TraceOptions::Copy(const TraceOptions& other)
{
    if (&other == this)
        return;
    CopyChartType(other);
    outline.Copy(other.outline);
    fillPattern.Copy(other.fillPattern);
    i_AutoTraceWhat = other.i_AutoTraceWhat;
    i_Gray = other.i_Gray;
    b_AutoGray = other.b_AutoGray;
    c_NormalColorIndex = other.c_NormalColorIndex;
    c_NormalColor = other.c_NormalColor;
    c_SelectColorIndex = other.c_SelectColorIndex;
    c_SelectColor = other.c_SelectColor;
    c_BackGroundColorIndex = other.c_BackGroundColorIndex;
    c_BackGroundColor = other.c_BackGroundColor;
    c_OsnapBoxColorIndex = other.c_OsnapBoxColorIndex;
    c_OsnapBoxColor = other.c_OsnapBoxColor;
    GridPointType = other.GridPointType;
    c_GripBoxColorIndex = other.c_GripBoxColorIndex;
    c_GripBoxColor = GetIndexColor(c_GripBoxColorIndex, nullptr, false);
    c_SelGripBoxColorIndex = other.c_SelGripBoxColorIndex;
    c_SelGripBoxColor = GetIndexColor(c_SelGripBoxColorIndex, nullptr, false);
    i_GripBoxHalfWidth = other.i_GripBoxHalfWidth;
    i_VectorFileFormat = other.i_VectorFileFormat;
    i_MaxChordStep = other.i_MaxChordStep;
}

// Copies the chart-type fields, with the series copied through CopyFrom; method, threshold and
// display settings are not touched.
void TraceOptions::CopyChartType(const TraceOptions& other)
{
    if (&other == this)
        return;
    ModalName = other.ModalName;
    b_CalcWidth = other.b_CalcWidth;
    s_WidthSeries.CopyFrom(other.s_WidthSeries);
    b_DelLine = other.b_DelLine;
    i_DelLine_Length = other.i_DelLine_Length;
    d_MaxDis = other.d_MaxDis;
    b_ForceOrtho = other.b_ForceOrtho;
    s_AngleSeries.CopyFrom(other.s_AngleSeries);
    b_Connect = other.b_Connect;
    i_ConDis = other.i_ConDis;
    b_RecogniseCirArc = other.b_RecogniseCirArc;
}

// Centre-line tracing uses the chart-type tolerance and outline tracing uses its own; fill pattern
// or any other method value gets 1.0.
double TraceOptions::GetTolerance() const
{
    if (i_AutoTraceWhat == kCenterLine)
        return d_MaxDis;
    if (i_AutoTraceWhat == kOutline)
        return outline.d_MaxDis;
    return 1.0;
}

bool TraceOptions::SaveChartType(const std::string& name) const
{
    const std::string key = ChartTypeKey(name);
    // An empty name would write into "OptionList" itself, where no chart type is looked for.
    if (name.empty() || !TraceRegistryStore().CreateKey(key)) {
        ShowWriteRegistryFailMessage();
        return false;
    }
    // The writes run in order and stop at the first failure, so the values before it stay written
    // and the later ones are not written. Flags are stored as 1 or 0, and each series only by its
    // name.
    const bool written = WriteTraceDword(key, "b_CalcWidth", b_CalcWidth ? 1 : 0)
                         && WriteTraceString(key, "s_WidthSeries", s_WidthSeries.GetName())
                         && WriteTraceDword(key, "b_DelLine", b_DelLine ? 1 : 0)
                         && WriteTraceDword(key, "i_DelLine_Length", i_DelLine_Length)
                         && WriteTraceDouble(key, "d_MaxDis", d_MaxDis)
                         && WriteTraceDword(key, "b_ForceOrtho", b_ForceOrtho ? 1 : 0)
                         && WriteTraceString(key, "s_AngleSeries", s_AngleSeries.GetName())
                         && WriteTraceDword(key, "b_Connect", b_Connect ? 1 : 0)
                         && WriteTraceDword(key, "i_ConDis", static_cast<uint32_t>(i_ConDis))
                         && WriteTraceDword(key, "b_RecogniseCirArc", b_RecogniseCirArc ? 1 : 0);
    if (!written)
        ShowWriteRegistryFailMessage();
    return written;
}

// A stored key wins over a built-in preset of the same name. Without one, the name is matched
// case-insensitively against the three presets, so "PRE_TOPOGRAPHY" loads the topography preset
// and returns true. An empty or unknown name gives the default preset with the TraceText name and
// returns false.
bool TraceOptions::LoadChartType(const std::string& name)
{
    const std::string key = ChartTypeKey(name);
    if (name.empty() || !TraceRegistryStore().KeyExists(key)) {
        if (EqualsNoCase(name, kEngineeringChartType)) {
            SetEngineeringChartType();
            return true;
        }
        if (EqualsNoCase(name, kTopographyChartType)) {
            SetTopographyChartType();
            return true;
        }
        if (EqualsNoCase(name, kDefaultChartType)) {
            SetDefaultChartType();
            return true;
        }
        SetDefaultChartType();
        ModalName = TraceText("ChartTypeNunamed", "Unnamed");
        return false;
    }

    ModalName = name;
    // Each missing value falls back to the default preset's value, except b_DelLine, which becomes
    // false.
    b_CalcWidth = ReadFlag(key, "b_CalcWidth", true);
    // The series only takes the stored name; its widths are not loaded here.
    s_WidthSeries.SetName(ReadTraceString(key, "s_WidthSeries").value_or(std::string()));
    b_DelLine = ReadFlag(key, "b_DelLine", false);
    i_DelLine_Length = ReadTraceDword(key, "i_DelLine_Length").value_or(10);
    d_MaxDis = ReadTraceDouble(key, "d_MaxDis").value_or(2.0);
    b_ForceOrtho = ReadFlag(key, "b_ForceOrtho", true);
    // With orthogonal forcing off, the angle series is left as it was; with it on, a missing or
    // unloadable name resets the series to the default.
    if (b_ForceOrtho) {
        const auto angleSeries = ReadTraceString(key, "s_AngleSeries");
        if (!angleSeries || !s_AngleSeries.Load(*angleSeries))
            s_AngleSeries.SetDefault();
    }
    b_Connect = ReadFlag(key, "b_Connect", true);
    i_ConDis = static_cast<int32_t>(ReadTraceDword(key, "i_ConDis").value_or(5));
    b_RecogniseCirArc = ReadFlag(key, "b_RecogniseCirArc", true);
    // Only a stored chart type switches the method to centre-line; the preset branches keep the
    // current method.
    i_AutoTraceWhat = kCenterLine;
    return true;
}

// Each subkey of "OptionList" is returned as a name, replacing the vector's old contents.
void TraceOptions::GetChartTypeNames(std::vector<std::string>& names)
{
    names = TraceRegistryStore().SubKeys(TraceAppKeyPath("OptionList"));
}

// Shows the registry failure message when the name is empty, when "OptionList" itself is missing,
// or when deleting the subkey fails; no result is returned.
void TraceOptions::DeleteChartType(const std::string& name)
{
    SettingsStore& store = TraceRegistryStore();
    if (name.empty() || !store.KeyExists(TraceAppKeyPath("OptionList")) || !store.DeleteKey(ChartTypeKey(name)))
        ShowWriteRegistryFailMessage();
}
