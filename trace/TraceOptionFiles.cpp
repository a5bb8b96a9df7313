// The whole option record in the settings store, the batch switches, the readable summary and the
// key=value profile text.
#include "trace/TraceOptions.h"

#include "platform/SettingsStore.h"
#include "trace/IndexColor.h"
#include "trace/TraceRegistry.h"
#include "trace/TraceText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <type_traits>

namespace {

// The four sections of the stored option record; LoadOptions reads a section only when its key
// exists, so a missing section leaves the current values as they are.
const std::string kOptionKey = TraceAppKeyPath("Option");
const std::string kCenterKey = TraceAppKeyPath("Option\\Center");
const std::string kOutlineKey = TraceAppKeyPath("Option\\Outline");
const std::string kFillPatternKey = TraceAppKeyPath("Option\\FillPattern");

// The name given to ModalName whenever the loaded settings no longer match the chart type it
// names.
std::string Unnamed()
{
    return TraceText("ChartTypeNunamed", "Unnamed");
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Whitespace-only or empty text yields an empty string; for "  ab \n" first is 2, last is 3, so
// substr(2, 2) gives "ab".
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A number that fills the whole text, with a point as the decimal separator.
std::optional<double> ParseReal(const std::string& text)
{
    const std::string trimmed = Trim(text);
    if (trimmed.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The leading decimal digits (with a sign) of the text; 0 without any.
int32_t LeadingInteger(const std::string& text)
{
    // strtol stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0; callers treat 0
    // as no value where they substitute a default.
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

std::string Format(const char* format, double value)
{
    // snprintf truncates output longer than 63 characters and always terminates the buffer.
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// Writes one key's values, or reports that the key cannot be written and skips them.
template <class Writer>
void WriteKey(const std::string& key, Writer write)
{
    // A section whose key cannot be created shows the message and is skipped; the other sections
    // are still written.
    if (!TraceRegistryStore().CreateKey(key)) {
        ShowWriteRegistryFailMessage();
        return;
    }
    write();
}

uint32_t Flag(bool on)
{
    return on ? 1 : 0;
}

void LoadColor(const std::string& name, int16_t& index, COLORREF& color, int16_t fallback)
{
    // A missing value takes the fallback index; the signed index is stored as 16 bits unsigned, so
    // a negative index such as -1 is saved as 65535 and read back as -1. The colour is always
    // derived from the index, keeping both fields consistent.
    index = static_cast<int16_t>(ReadTraceDword(kOptionKey, name).value_or(static_cast<uint16_t>(fallback)));
    color = GetIndexColor(index, nullptr, false);
}

// The key=value lines of a profile (INI) file: sections and keys without regard to case.
class Profile {
public:
    // A file that cannot be opened yields no lines, so every lookup returns its fallback. Lines
    // starting with ';' are skipped, and a header without ']' ends the current section.
    Profile(const std::string& file, const std::string& section)
    {
        std::ifstream in(file);
        const std::string wanted = Lower(section);
        bool inSection = false;
        std::string line;
        while (std::getline(in, line)) {
            line = Trim(line);
            if (line.empty() || line[0] == ';')
                continue;
            if (line.front() == '[') {
                const size_t close = line.find(']');
                // Section names are compared trimmed and lowercased, so "[ Trace ]" matches
                // "trace"; a section that appears twice is read both times.
                inSection = close != std::string::npos && Lower(Trim(line.substr(1, close - 1))) == wanted;
                continue;
            }
            const size_t equals = line.find('=');
            if (!inSection || equals == std::string::npos)
                continue;
            // The first occurrence of a key holds, as the system's profile reader finds it first.
            values_.emplace(Lower(Trim(line.substr(0, equals))), Trim(line.substr(equals + 1)).substr(0, 511));
        }
    }

    std::string String(const char* key, const std::string& fallback) const
    {
        const auto found = values_.find(Lower(key));
        return found == values_.end() ? fallback : found->second;
    }
    // A present but non-numeric value gives 0 rather than the fallback, while "Type=2 ; note"
    // gives 2.
    int32_t Int(const char* key, int32_t fallback) const
    {
        const auto found = values_.find(Lower(key));
        return found == values_.end() ? fallback : LeadingInteger(found->second);
    }

private:
    std::map<std::string, std::string> values_;
};

} // namespace

// Writes only the centre-line settings under a key of their own; an empty name or a key that
// cannot be created writes nothing and shows no message.
void SaveChartTypeRecord(const TraceOptions& options, const std::string& name)
{
    const std::string key = TraceAppKeyPath("OptionList\\" + name);
    if (name.empty() || !TraceRegistryStore().CreateKey(key))
        return;
    WriteTraceDword(key, "b_CalcWidth", Flag(options.b_CalcWidth));
    WriteTraceString(key, "s_WidthSeries", options.s_WidthSeries.GetName());
    WriteTraceDword(key, "b_DelLine", Flag(options.b_DelLine));
    WriteTraceDword(key, "i_DelLine_Length", options.i_DelLine_Length);
    WriteTraceDouble(key, "d_MaxDis", options.d_MaxDis);
    WriteTraceDword(key, "b_ForceOrtho", Flag(options.b_ForceOrtho));
    WriteTraceString(key, "s_AngleSeries", options.s_AngleSeries.GetName());
    WriteTraceDword(key, "b_Connect", Flag(options.b_Connect));
    WriteTraceDword(key, "i_ConDis", static_cast<uint32_t>(options.i_ConDis));
    WriteTraceDword(key, "b_RecogniseCirArc", Flag(options.b_RecogniseCirArc));
}

// Each of the four sections goes through WriteKey, so one failing key does not stop the others.
void TraceOptions::SaveOptions() const
{
    WriteKey(kOptionKey, [&] {
        WriteTraceDword(kOptionKey, "i_AutoTraceWhat", static_cast<uint32_t>(i_AutoTraceWhat));
        WriteTraceDword(kOptionKey, "i_Gray", i_Gray);
        WriteTraceDword(kOptionKey, "b_AutoGray", Flag(b_AutoGray));
        // Pairing each value name with its index lets one loop write all six colours in the format
        // LoadColor reads.
        const std::pair<const char*, int16_t> colors[] = {
            {"c_NormalColorIndex", c_NormalColorIndex},     {"c_SelectColorIndex", c_SelectColorIndex},
            {"c_BackGroundColorIndex", c_BackGroundColorIndex}, {"c_OsnapBoxColorIndex", c_OsnapBoxColorIndex},
            {"c_GripBoxColorIndex", c_GripBoxColorIndex},   {"c_SelGripBoxColorIndex", c_SelGripBoxColorIndex}};
        for (const auto& [name, index] : colors)
            WriteTraceDword(kOptionKey, name, static_cast<uint16_t>(index));
        WriteTraceDword(kOptionKey, "GridPointType", static_cast<uint32_t>(GridPointType));
        WriteTraceDword(kOptionKey, "i_GripBoxHalfWidth", static_cast<uint16_t>(i_GripBoxHalfWidth));
        WriteTraceDword(kOptionKey, "i_VectorFileFormat", static_cast<uint32_t>(i_VectorFileFormat));
    });
    WriteKey(kCenterKey, [&] {
        WriteTraceString(kCenterKey, "ModalName", ModalName);
        WriteTraceDword(kCenterKey, "b_CalcWidth", Flag(b_CalcWidth));
        WriteTraceDword(kCenterKey, "b_DelLine", Flag(b_DelLine));
        WriteTraceDword(kCenterKey, "i_DelLine_Length", i_DelLine_Length);
        WriteTraceDouble(kCenterKey, "d_MaxDis", d_MaxDis);
        WriteTraceDword(kCenterKey, "b_ForceOrtho", Flag(b_ForceOrtho));
        WriteTraceDword(kCenterKey, "b_Connect", Flag(b_Connect));
        WriteTraceDword(kCenterKey, "i_ConDis", static_cast<uint32_t>(i_ConDis));
        WriteTraceDword(kCenterKey, "b_RecogniseCirArc", Flag(b_RecogniseCirArc));
        WriteTraceString(kCenterKey, "s_WidthSeries", s_WidthSeries.GetName());
        WriteTraceString(kCenterKey, "s_AngleSeries", s_AngleSeries.GetName());
    });
    WriteKey(kOutlineKey, [&] {
        WriteTraceDouble(kOutlineKey, "d_MaxDis", outline.d_MaxDis);
        WriteTraceDouble(kOutlineKey, "d_FillSpace", outline.d_FillSpace);
        WriteTraceDword(kOutlineKey, "b_RecogniseCirArc", Flag(outline.b_RecogniseCirArc));
        WriteTraceDword(kOutlineKey, "b_Fill", Flag(outline.b_Fill));
        WriteTraceDword(kOutlineKey, "i_FillType", static_cast<uint32_t>(outline.i_FillType));
    });
    WriteKey(kFillPatternKey, [&] {
        WriteTraceDword(kFillPatternKey, "i_FillType", static_cast<uint32_t>(fillPattern.i_FillType));
        WriteTraceDouble(kFillPatternKey, "d_FillSpace", fillPattern.d_FillSpace);
    });
}

// Within a section, a missing value takes its default and a stored value is forced into range.
void TraceOptions::LoadOptions()
{
    SettingsStore& store = TraceRegistryStore();
    if (store.KeyExists(kOptionKey)) {
        // The stored value is cast to signed before clamping, so 0 or 0xFFFFFFFF becomes 1 and 7
        // becomes 3.
        const int32_t method = static_cast<int32_t>(ReadTraceDword(kOptionKey, "i_AutoTraceWhat").value_or(1));
        i_AutoTraceWhat = std::clamp(method, 1, 3);
        // Only the low 8 bits are kept: a stored 300 gives 44.
        i_Gray = static_cast<uint8_t>(ReadTraceDword(kOptionKey, "i_Gray").value_or(128));
        b_AutoGray = ReadTraceDword(kOptionKey, "b_AutoGray").value_or(0) != 0;
        LoadColor("c_NormalColorIndex", c_NormalColorIndex, c_NormalColor, 5);
        LoadColor("c_SelectColorIndex", c_SelectColorIndex, c_SelectColor, 1);
        LoadColor("c_BackGroundColorIndex", c_BackGroundColorIndex, c_BackGroundColor, 7);
        LoadColor("c_OsnapBoxColorIndex", c_OsnapBoxColorIndex, c_OsnapBoxColor, 6);
        LoadColor("c_GripBoxColorIndex", c_GripBoxColorIndex, c_GripBoxColor, 214);
        LoadColor("c_SelGripBoxColorIndex", c_SelGripBoxColorIndex, c_SelGripBoxColor, 3);
        // min works on the unsigned value before the cast, so any larger value, however big,
        // becomes 2.
        GridPointType = static_cast<int32_t>(std::min<uint32_t>(ReadTraceDword(kOptionKey, "GridPointType").value_or(0), 2));
        i_GripBoxHalfWidth = static_cast<int16_t>(ReadTraceDword(kOptionKey, "i_GripBoxHalfWidth").value_or(4));
        const int32_t format = static_cast<int32_t>(ReadTraceDword(kOptionKey, "i_VectorFileFormat").value_or(1));
        // Values below 2 (including those that turn negative in the cast) become 1 and values
        // above 9 become 9; for example 0 gives 1 and 12 gives 9.
        i_VectorFileFormat = format < 2 ? 1 : std::min(format, 9);
    }

    // The chart type must be loaded first, because every setting read below is compared with the
    // value it set; a missing value or any difference marks the set as unnamed, so ModalName stops
    // naming a chart type it no longer matches.
    if (store.KeyExists(kCenterKey)) {
        const std::string modal = ReadTraceString(kCenterKey, "ModalName").value_or(std::string());
        if (modal.empty() || !LoadChartType(modal)) {
            SetDefaultChartType();
            ModalName = Unnamed();
        }
        bool unnamed = false;
        // Example: the chart type sets b_Connect true and the store holds 0; the field becomes
        // false and unnamed is set.
        auto flag = [&](const char* name, bool& field, bool fallback) {
            const auto stored = ReadTraceDword(kCenterKey, name);
            const bool value = stored ? *stored != 0 : fallback;
            unnamed = unnamed || !stored || value != field;
            field = value;
        };
        // The comparison is made as an unsigned value, and the result is cast back to the field's
        // own type, which decltype yields as a reference, hence remove_reference_t.
        auto count = [&](const char* name, auto& field, uint32_t fallback) {
            const auto stored = ReadTraceDword(kCenterKey, name);
            const uint32_t value = stored.value_or(fallback);
            unnamed = unnamed || !stored || value != static_cast<uint32_t>(field);
            field = static_cast<std::remove_reference_t<decltype(field)>>(value);
        };
        flag("b_CalcWidth", b_CalcWidth, true);
        flag("b_DelLine", b_DelLine, true);
        // The length is read only while deletion is on, so a disabled deletion keeps the chart
        // type's length and cannot mark the set unnamed through it.
        if (b_DelLine)
            count("i_DelLine_Length", i_DelLine_Length, 10);
        const auto maxDis = ReadTraceDouble(kCenterKey, "d_MaxDis");
        const double tolerance = maxDis.value_or(2.0);
        // Differences up to 1e-7 count as equal; a negative stored tolerance marks the set unnamed
        // and is stored as 0, so -1 gives d_MaxDis 0.
        unnamed = unnamed || !maxDis || std::fabs(tolerance - d_MaxDis) > 1e-7 || tolerance < 0.0;
        d_MaxDis = std::max(tolerance, 0.0);
        flag("b_ForceOrtho", b_ForceOrtho, true);
        flag("b_Connect", b_Connect, true);
        if (b_Connect)
            count("i_ConDis", i_ConDis, 5);
        flag("b_RecogniseCirArc", b_RecogniseCirArc, true);

        // The stored name is compared by EqualsNoCase with the current series name before loading;
        // an empty or unknown name clears the series.
        const std::string width = ReadTraceString(kCenterKey, "s_WidthSeries").value_or(std::string());
        unnamed = unnamed || !EqualsNoCase(width, s_WidthSeries.GetName());
        if (!width.empty() && WidthSeries::Exists(width))
            s_WidthSeries.Load(width);
        else
            s_WidthSeries.Clear();
        // A missing, empty or unloadable angle series falls back to the default and always marks
        // the set unnamed, even when the names matched.
        const auto angle = ReadTraceString(kCenterKey, "s_AngleSeries");
        unnamed = unnamed || !angle || !EqualsNoCase(*angle, s_AngleSeries.GetName());
        if (!angle || angle->empty() || !s_AngleSeries.Load(*angle)) {
            s_AngleSeries.SetDefault();
            unnamed = true;
        }
        if (unnamed)
            ModalName = Unnamed();
    }

    // The tolerance is floored at 0, the fill type capped at 3, and a fill space that is not
    // positive (NaN included, since the comparison fails) becomes 1.0.
    if (store.KeyExists(kOutlineKey)) {
        outline.d_MaxDis = std::max(ReadTraceDouble(kOutlineKey, "d_MaxDis").value_or(1.5), 0.0);
        outline.b_RecogniseCirArc = ReadTraceDword(kOutlineKey, "b_RecogniseCirArc").value_or(1) != 0;
        outline.b_Fill = ReadTraceDword(kOutlineKey, "b_Fill").value_or(0) != 0;
        outline.i_FillType = static_cast<int32_t>(std::min<uint32_t>(ReadTraceDword(kOutlineKey, "i_FillType").value_or(3), 3));
        const double space = ReadTraceDouble(kOutlineKey, "d_FillSpace").value_or(1.0);
        outline.d_FillSpace = space > 0.0 ? space : 1.0;
    }
    // Here the fill type is capped at 2, one below the outline's limit.
    if (store.KeyExists(kFillPatternKey)) {
        fillPattern.i_FillType =
            static_cast<int32_t>(std::min<uint32_t>(ReadTraceDword(kFillPatternKey, "i_FillType").value_or(0), 2));
        const double space = ReadTraceDouble(kFillPatternKey, "d_FillSpace").value_or(1.0);
        fillPattern.d_FillSpace = space > 0.0 ? space : 1.0;
    }
}

// Starts from defaults, not from stored options, and applies switches in order,
// case-insensitively, so later ones override earlier ones. A switch that takes a value consumes
// the next argument; if none follows, parsing stops and the earlier switches stay applied. Unknown
// switches are ignored. Example: "/S 3 /foo /cn" sets both tolerances to 3, turns circle
// recognition off and returns true.
bool TraceOptions::ParseCommandLine(const std::vector<std::string>& arguments)
{
    SetDefaults();
    bool recognised = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string sw = Lower(arguments[i]);
        const bool takesValue = sw == "/m" || sw == "/t" || sw == "/s" || sw == "/a" || sw == "/o" || sw == "/x"
                                || sw == "/ws" || sw == "/p" || sw == "/d" || sw == "/h";
        if (takesValue && i + 1 >= arguments.size())
            break;
        const std::string value = takesValue ? arguments[++i] : std::string();
        bool known = true;
        if (sw == "/m") {
            const std::string method = Lower(value);
            // Any other method name, including an empty one, selects centre line.
            i_AutoTraceWhat = method == "outline" ? kOutline : method == "fill" ? kFillPattern : kCenterLine;
        } else if (sw == "/t") {
            // The result is not checked, and the chart type overwrites whatever earlier switches
            // set, so its position in the list matters.
            LoadChartType(value);
        } else if (sw == "/s") {
            const auto number = ParseReal(value);
            // One value sets both the centre and outline tolerance; "/s 0" or a non-number gives
            // 2.0.
            d_MaxDis = outline.d_MaxDis = number && *number > 0.0 ? *number : 2.0;
        } else if (sw == "/c" || sw == "/cn") {
            b_RecogniseCirArc = outline.b_RecogniseCirArc = sw == "/c";
        } else if (sw == "/a") {
            b_Connect = true;
            const int32_t distance = LeadingInteger(value);
            // A zero or non-numeric distance becomes 5; any other leading integer is kept as it
            // is.
            i_ConDis = distance == 0 ? 5 : distance;
        } else if (sw == "/an") {
            b_Connect = false;
        } else if (sw == "/o") {
            b_ForceOrtho = true;
            // Forcing stays on even when the named series fails and the default is used.
            if (!s_AngleSeries.Load(value))
                s_AngleSeries.SetDefault();
        } else if (sw == "/on") {
            b_ForceOrtho = false;
        } else if (sw == "/x") {
            b_DelLine = true;
            const int32_t length = LeadingInteger(value);
            i_DelLine_Length = length == 0 ? 10 : static_cast<uint32_t>(length);
        } else if (sw == "/xn" || sw == "/w" || sw == "/wn") {
            if (sw == "/xn")
                b_DelLine = false;
            else
                b_CalcWidth = sw == "/w";
        } else if (sw == "/ws") {
            // Width calculation is turned on only when the series loads; otherwise the series is
            // cleared and b_CalcWidth keeps its value.
            if (s_WidthSeries.Load(value))
                b_CalcWidth = true;
            else
                s_WidthSeries.Clear();
        } else if (sw == "/f" || sw == "/fn") {
            outline.b_Fill = sw == "/f";
        } else if (sw == "/p") {
            const std::string type = Lower(value);
            // An unrecognised type leaves the outline fill type unchanged, yet it is still copied
            // to the fill pattern below.
            if (type == "hor")
                outline.i_FillType = 0;
            else if (type == "ver")
                outline.i_FillType = 1;
            else if (type == "cross")
                outline.i_FillType = 2;
            fillPattern.i_FillType = outline.i_FillType;
        } else if (sw == "/d") {
            const auto number = ParseReal(value);
            // Zero is kept here; a negative value or a non-number becomes 1.0.
            outline.d_FillSpace = fillPattern.d_FillSpace = number && *number >= 0.0 ? *number : 1.0;
        } else if (sw == "/h") {
            b_AutoGray = false;
            // A fixed grey level also turns automatic grey off; only the low 8 bits are kept, so
            // "/h 300" gives 44.
            i_Gray = static_cast<uint8_t>(LeadingInteger(value) & 0xFF);
        } else if (sw == "/ha") {
            b_AutoGray = true;
        } else {
            known = false;
        }
        recognised = recognised || known;
    }
    return recognised;
}

// Writes one readable line per setting of the current method only; an unknown method writes
// nothing. Each text comes from TraceText with its English fallback.
void TraceOptions::WriteSummary(std::ostream& out) const
{
    auto line = [&](const char* key, const char* fallback, const std::string& ending = std::string()) {
        out << TraceText(key, fallback) << ending << '\n';
    };
    auto circleLine = [&](bool on) {
        if (on)
            line("OptionRecCircle", "Recognise circle and arc.");
        else
            line("OptionNotRecCircle", "Not recognise circle and arc.");
    };
    auto fillTypeLine = [&](int32_t type) {
        switch (type) {
        case 0: line("OptionFilltypeHorLine", "Fill type : Horizontal line"); break;
        case 1: line("OptionFilltypeVerLine", "Fill type : Vertical line"); break;
        case 2: line("OptionFilltypeCrossLine", "Fill type : Cross line"); break;
        case 3: line("OptionFilltypeSolid", "Fill type : Solid"); break;
        default: break;
        }
    };
    switch (i_AutoTraceWhat) {
    case kCenterLine:
        line("OptionMethodCenter", "Method=Center");
        line("OptionChartType", "Chart type", "= " + ModalName);
        line("OptionStraighten", "Straighten intension", Format("= %-.3f", d_MaxDis));
        circleLine(b_RecogniseCirArc);
        if (b_CalcWidth) {
            line("OptionCalcWidth", "Calculate width.");
            line("OptionWidthSeries", "Width series name", " = " + s_WidthSeries.GetName());
        } else {
            line("OptionNotCalcWidth", "Not calculate width.");
        }
        if (b_Connect) {
            line("OptionConnectLine", "Connect adjacent line.");
            line("OptionConnectDistance", "Connect distance", " = " + std::to_string(i_ConDis));
        } else {
            line("OptionNotConnectLine", "Not connect adjacent line.");
        }
        if (b_ForceOrtho) {
            line("OptionAdjustAngle", "Adjust angle.");
            line("OptionAdjustAngleSeries", "Angle series", ": " + s_AngleSeries.GetName());
        } else {
            line("OptionNotAdjustAngle", "Not adjust angle.");
        }
        if (b_DelLine) {
            line("OptionDeleteMixupLine", "Delete mix-up line.");
            line("OptionDelLength", "Length", " = " + std::to_string(i_DelLine_Length));
        } else {
            line("OptionNotDelMixupLine", "Not delete mix-up line.");
        }
        break;
    case kOutline:
        line("OptionMethodOutline", "Method=Outline");
        circleLine(outline.b_RecogniseCirArc);
        line("OptionStraighten", "Straighten intension", Format("= %-.3f", outline.d_MaxDis));
        if (outline.b_Fill) {
            fillTypeLine(outline.i_FillType);
            // Type 3 is solid, for which a spacing means nothing, so the fill space line is left
            // out.
            if (outline.i_FillType != 3)
                line("OptionFillSpace", "Fill space", Format(" = %-.3f", outline.d_FillSpace));
        }
        break;
    case kFillPattern:
        line("OptionMethodFill", "Method=Fill Pattern");
        // Types above 2 are shown as cross line, never as solid.
        fillTypeLine(std::min(fillPattern.i_FillType, 2));
        line("OptionFillSpace", "Fill space", Format(" = %-.3f", fillPattern.d_FillSpace));
        break;
    default: break;
    }
}

void TraceOptions::WriteKeyValues(std::ostream& out) const
{
    out << "AutoGray=" << (b_AutoGray ? 1 : 0) << '\n' << "Gray=" << static_cast<int>(i_Gray) << '\n';
    switch (i_AutoTraceWhat) {
    case kCenterLine:
        out << "Method=Center\n" << "Chart=" << ModalName << '\n' << Format("Straighten=%-.3f", d_MaxDis) << '\n';
        out << "Circle=" << (b_RecogniseCirArc ? 1 : 0) << '\n';
        out << "Width=" << (b_CalcWidth ? 1 : 0) << '\n';
        if (b_CalcWidth)
            out << "WidthSeries=" << s_WidthSeries.GetName() << '\n';
        out << "Connect=" << (b_Connect ? 1 : 0) << '\n';
        if (b_Connect)
            out << "distance=" << i_ConDis << '\n';
        out << "Force=" << (b_ForceOrtho ? 1 : 0) << '\n';
        if (b_ForceOrtho)
            out << "AngleSeries=" << s_AngleSeries.GetName() << '\n';
        out << "Delete=" << (b_DelLine ? 1 : 0) << '\n';
        if (b_DelLine)
            out << "Length=" << i_DelLine_Length << '\n';
        break;
    case kOutline:
        out << "Method=Outline\n" << Format("Straighten=%-.3f", outline.d_MaxDis) << '\n';
        out << "Circle=" << (outline.b_RecogniseCirArc ? 1 : 0) << '\n';
        out << "Fill=" << (outline.b_Fill ? 1 : 0) << '\n';
        if (outline.b_Fill)
            out << "Type=" << outline.i_FillType << '\n' << Format("Space=%-.3f", outline.d_FillSpace) << '\n';
        break;
    case kFillPattern:
        out << "Method=FillPattern\n" << "Type=" << fillPattern.i_FillType << '\n'
            << Format("Space=%-.3f", fillPattern.d_FillSpace) << '\n';
        break;
    default: break;
    }
}

// Keys are looked up without regard to case, so "distance" and "FillPattern" match. An unknown
// method selects centre line, and the outline and fill-pattern branches return without touching
// the centre-line settings.
void TraceOptions::ReadProfile(const std::string& file, const std::string& section)
{
    const Profile profile(file, section);
    b_AutoGray = profile.Int("AutoGray", 0) != 0;
    i_Gray = static_cast<uint8_t>(profile.Int("Gray", 128));
    auto space = [&] {
        const auto value = ParseReal(profile.String("Space", "1.0"));
        return value && *value > 0.0 ? *value : 1.0;
    };
    const std::string method = Lower(profile.String("Method", "Center"));
    if (method == "outline") {
        i_AutoTraceWhat = kOutline;
        // An unparsable tolerance becomes 1.0; unlike LoadOptions, no floor at 0 is applied.
        outline.d_MaxDis = ParseReal(profile.String("Straighten", "1.0")).value_or(1.0);
        outline.b_RecogniseCirArc = profile.Int("Circle", 1) != 0;
        outline.b_Fill = profile.Int("Fill", 0) != 0;
        // Fill type and spacing are read only when filling is on; otherwise they keep their
        // current values.
        if (outline.b_Fill) {
            outline.i_FillType = std::clamp(profile.Int("Type", 3), 0, 3);
            outline.d_FillSpace = space();
        }
        return;
    }
    if (method == "fillpattern") {
        i_AutoTraceWhat = kFillPattern;
        fillPattern.i_FillType = std::clamp(profile.Int("Type", 0), 0, 2);
        fillPattern.d_FillSpace = space();
        return;
    }

    i_AutoTraceWhat = kCenterLine;
    // A missing Chart key gives the unnamed name, and the load result is not checked. Every key
    // below defaults to the current field, so a missing key counts as matching the chart type.
    ModalName = profile.String("Chart", Unnamed());
    LoadChartType(ModalName);
    bool unnamed = false;
    auto flag = [&](const char* key, bool& field) {
        const bool value = profile.Int(key, field ? 1 : 0) != 0;
        unnamed = unnamed || value != field;
        field = value;
    };
    auto count = [&](const char* key, auto& field) {
        const int32_t value = profile.Int(key, static_cast<int32_t>(field));
        unnamed = unnamed || value != static_cast<int32_t>(field);
        field = static_cast<std::remove_reference_t<decltype(field)>>(value);
    };
    // The fallback is the current tolerance formatted with %f, and an unparsable value also keeps
    // it; only a change above 0.001 marks the set unnamed.
    const double straighten = ParseReal(profile.String("Straighten", Format("%f", d_MaxDis))).value_or(d_MaxDis);
    if (std::fabs(straighten - d_MaxDis) > 0.001) {
        d_MaxDis = straighten;
        unnamed = true;
    }
    flag("Width", b_CalcWidth);
    // The fallback " " trims to empty, so a missing key clears the series; the width series never
    // marks the set unnamed.
    const std::string width = Trim(profile.String("WidthSeries", " "));
    if (width.empty())
        s_WidthSeries.Clear();
    else
        s_WidthSeries.Load(width);
    flag("Circle", b_RecogniseCirArc);
    flag("Connect", b_Connect);
    if (b_Connect)
        count("distance", i_ConDis);
    flag("Force", b_ForceOrtho);
    if (b_ForceOrtho) {
        // Read only while forcing is on; an empty or unloadable name gives the default series and
        // marks the set unnamed.
        const std::string angle = Trim(profile.String("AngleSeries", " "));
        if (angle.empty() || !s_AngleSeries.Load(angle)) {
            s_AngleSeries.SetDefault();
            unnamed = true;
        }
    }
    flag("Delete", b_DelLine);
    if (b_DelLine)
        count("Length", i_DelLine_Length);
    if (unnamed)
        ModalName = Unnamed();
}
