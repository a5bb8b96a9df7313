// Every setting of a trace: the method, the binarisation threshold, the options of each method
// and of the post-processing passes, and a group of display settings. One global instance,
// TraceSettings, is the live configuration that the trace reads and the dialogs edit.
//
// A chart type is a named preset of the centre-line options, kept in the settings store below
// "Software\KESP\CAD\OptionList\<name>"; "pre_Default", "pre_Engineering" and "pre_Topography" are
// built in. Lengths of the record are pixels of the source raster, angles radians.
#pragma once

#include "trace/AngleSeries.h"
#include "trace/WidthSeries.h"
#include "trace/IndexColor.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct OutlineOptions {
    double d_MaxDis = 1.5;          // straighten tolerance
    bool b_RecogniseCirArc = true;
    bool b_Fill = false;            // fill the traced areas
    int32_t i_FillType = 3;         // 0 horizontal lines, 1 vertical lines, 2 both, 3 solid poly-polygons
    double d_FillSpace = 1.0;       // spacing of fill lines

    void SetDefaults() { *this = OutlineOptions(); }
    void Copy(const OutlineOptions& other) { *this = other; }
};

struct FillPatternOptions {
    int32_t i_FillType = 0;         // 0 horizontal lines, 1 vertical lines, 2 both
    double d_FillSpace = 1.0;

    void SetDefaults() { *this = FillPatternOptions(); }
    void Copy(const FillPatternOptions& other) { *this = other; }
};

class TraceOptions {
public:
    enum Method : int32_t { kCenterLine = 1, kOutline = 2, kFillPattern = 3 };

    // A new record holds the defaults of each field, but the chart-type name and both series are
    // empty: SetDefaults gives the default chart type. Copies are deep.
    TraceOptions() = default;

    void SetDefaults();
    void SetDefaultChartType();
    void SetEngineeringChartType();
    void SetTopographyChartType();

    void Copy(const TraceOptions& other);
    void CopyChartType(const TraceOptions& other);

    // The straighten tolerance of the current method.
    double GetTolerance() const;

    // Stores the centre-line fields under "OptionList\<name>"; false (after the registry failure
    // message) when the store cannot be written.
    bool SaveChartType(const std::string& name) const;
    // Takes the centre-line fields from the stored chart type of that name or a built-in one;
    // false (default chart type named "Unnamed") for a name that is neither.
    bool LoadChartType(const std::string& name);
    static void GetChartTypeNames(std::vector<std::string>& names);
    static void DeleteChartType(const std::string& name);

    // ---- The whole record: the "Option" keys, batch switches, summary, key=value files ----
    // Writes every option below "Option"; a key that cannot be created is reported and skipped.
    void SaveOptions() const;
    // Reads them back; missing values take their defaults, a key that cannot be opened leaves its
    // fields as they are.
    void LoadOptions();
    // Sets the record from the defaults and the switches (arguments after the program name);
    // true when at least one switch was recognised.
    bool ParseCommandLine(const std::vector<std::string>& arguments);
    // A readable description of the options of the current method.
    void WriteSummary(std::ostream& out) const;
    // The options as key=value lines, as ReadProfile reads them.
    void WriteKeyValues(std::ostream& out) const;
    // Reads the key=value lines of the section of a profile (INI) file.
    void ReadProfile(const std::string& file, const std::string& section);

    std::string ModalName;
    bool b_CalcWidth = true;
    WidthSeries s_WidthSeries;
    bool b_DelLine = true;
    uint32_t i_DelLine_Length = 10;
    bool b_RecogniseCirArc = true;
    double d_MaxDis = 2.0;
    bool b_ForceOrtho = true;
    AngleSeries s_AngleSeries;
    bool b_Connect = true;
    int32_t i_ConDis = 5;
    OutlineOptions outline;
    FillPatternOptions fillPattern;
    int32_t i_AutoTraceWhat = kCenterLine;
    uint8_t i_Gray = 128;
    bool b_AutoGray = true;
    uint32_t i_MaxChordStep = 128;
    int16_t c_NormalColorIndex = 5;
    COLORREF c_NormalColor = 0;
    int16_t c_SelectColorIndex = 1;
    COLORREF c_SelectColor = 0;
    int16_t c_BackGroundColorIndex = 7;
    COLORREF c_BackGroundColor = 0xFFFFFF;
    int16_t c_OsnapBoxColorIndex = 6;
    COLORREF c_OsnapBoxColor = 0;
    int16_t c_GripBoxColorIndex = 214;
    COLORREF c_GripBoxColor = 0;
    int16_t c_SelGripBoxColorIndex = 3;
    COLORREF c_SelGripBoxColor = 0;
    int16_t i_GripBoxHalfWidth = 4;
    int32_t GridPointType = 0;
    int32_t i_VectorFileFormat = 1;
};

// The live trace configuration, built with the defaults at program start.
extern TraceOptions TraceSettings;

// Stores the chart-type fields of the record under "OptionList\<name>" as SaveChartType does, but
// silently skips what cannot be written.
void SaveChartTypeRecord(const TraceOptions& options, const std::string& name);
