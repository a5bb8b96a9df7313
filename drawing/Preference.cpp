#include "drawing/Preference.h"

#include "platform/SettingsStore.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

namespace {

COLORREF ToColorRef(const QColor& color)
{
    return MakeColorRef(uint8_t(color.red()), uint8_t(color.green()), uint8_t(color.blue()));
}

// Raises every component below 235 by 20: the shade of the command input line.
COLORREF Lighter(COLORREF color)
{
    auto lift = [](uint8_t c) { return uint8_t(c < 235 ? c + 20 : c); };
    return MakeColorRef(lift(RedOf(color)), lift(GreenOf(color)), lift(BlueOf(color)));
}

// Lowers every component above 20 by 20: the shade of the command history.
COLORREF Darker(COLORREF color)
{
    auto drop = [](uint8_t c) { return uint8_t(c > 20 ? c - 20 : c); };
    return MakeColorRef(drop(RedOf(color)), drop(GreenOf(color)), drop(BlueOf(color)));
}

char LocaleDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    // The field holds one byte: a separator outside ASCII cannot be typed into it.
    if (!point.isEmpty() && point.at(0).unicode() > 0 && point.at(0).unicode() < 0x80)
        return char(point.at(0).unicode());
    return '.';
}

uint32_t Clamp(uint32_t value, uint32_t low, uint32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// Sizes and counts are compared as unsigned 32-bit numbers, so a negative value counts as large.
constexpr uint32_t kCursorSizeMin = 5, kCursorSizeMax = 100;
constexpr uint32_t kBoxHalfWidthMin = 1, kBoxHalfWidthMax = 15;
constexpr uint32_t kMarkerSizeMin = 1, kMarkerSizeMax = 9;
constexpr uint32_t kCmdLineRowsMin = 1, kCmdLineRowsMax = 100;  // what the command box accepts

class PreferenceReader {
public:
    explicit PreferenceReader(const SettingsStore& store) : store_(store) {}

    // Only a 32-bit number counts; any other type leaves the field alone.
    template <typename Field, typename Convert>
    void Read(const char* name, Field& field, Convert convert) const
    {
        if (auto value = store_.GetDword(Preference::kSettingsKey, name))
            field = static_cast<Field>(convert(*value));
    }

    template <typename Field>
    void Read(const char* name, Field& field) const
    {
        Read(name, field, [](uint32_t v) { return v; });
    }

    void ReadClamped(const char* name, auto& field, uint32_t low, uint32_t high) const
    {
        Read(name, field, [=](uint32_t v) { return Clamp(v, low, high); });
    }

    void ReadFlag(const char* name, bool& field) const
    {
        Read(name, field, [](uint32_t v) { return v != 0; });
    }

private:
    const SettingsStore& store_;
};

}  // namespace

Preference::Preference()
{
    TakeDesktopSettings();
}

Preference::~Preference() = default;

void Preference::TakeDesktopSettings()
{
    DecimalSeparator = LocaleDecimalSeparator();
    DegreeSign = "\xC2\xB0";
    COLORREF window = MakeColorRef(255, 255, 255);
    COLORREF windowText = MakeColorRef(0, 0, 0);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QPalette palette = QGuiApplication::palette();
        window = ToColorRef(palette.color(QPalette::Active, QPalette::Base));
        windowText = ToColorRef(palette.color(QPalette::Active, QPalette::Text));
    }
    CmdInputBgColor = Lighter(window);
    CmdLineBgColor = Darker(window);
    CmdLineFgColor = windowText;
}

void Preference::Load()
{
    Load(SettingsStore::User());
}

void Preference::Load(const SettingsStore& store)
{
    const PreferenceReader reader(store);
    reader.Read("CursorColor", CursorColor);
    reader.ReadClamped("CursorSize", CursorSize, kCursorSizeMin, kCursorSizeMax);
    reader.ReadClamped("HalfSelBoxWidth", HalfSelBoxWidth, kBoxHalfWidthMin, kBoxHalfWidthMax);
    reader.ReadClamped("HalfOSnapBoxWidth", HalfOSnapBoxWidth, kBoxHalfWidthMin, kBoxHalfWidthMax);
    reader.ReadClamped("OSnapMarkerSize", OSnapMarkerSize, kMarkerSizeMin, kMarkerSizeMax);
    reader.Read("OSnapMarkerColor", OSnapMarkerColor);
    reader.Read("OSnapMode", OSnapMode);
    reader.ReadFlag("HighltEntity", HighltEntity);
    reader.ReadFlag("RBtnMenu", RBtnMenu);
    reader.Read("EdgeMode", EdgeMode);
    // The command box's row count is saved at exit: read it back so the Options setting persists.
    reader.ReadClamped("CmdLineNumber", CmdLineNumber, kCmdLineRowsMin, kCmdLineRowsMax);
}

void Preference::Save() const
{
    Save(SettingsStore::User());
}

void Preference::Save(SettingsStore& store) const
{
    auto write = [&](const char* name, uint32_t value) { store.SetDword(kSettingsKey, name, value); };
    // Signed fields are widened with their sign.
    write("CursorColor", CursorColor);
    write("CursorSize", uint32_t(int32_t(CursorSize)));
    write("HalfSelBoxWidth", HalfSelBoxWidth);
    write("HalfOSnapBoxWidth", HalfOSnapBoxWidth);
    write("OSnapMarkerSize", OSnapMarkerSize);
    write("OSnapMarkerColor", OSnapMarkerColor);
    write("OSnapMode", OSnapMode);
    write("CmdLineBgColor", CmdLineBgColor);
    write("CmdLineFgColor", CmdLineFgColor);
    write("CmdLineNumber", uint32_t(int32_t(CmdLineNumber)));
    write("HighltEntity", HighltEntity ? 1 : 0);
    write("EdgeMode", EdgeMode);
    write("RBtnMenu", RBtnMenu ? 1 : 0);
}

Preference& GetPreference()
{
    static Preference preference;
    return preference;
}
