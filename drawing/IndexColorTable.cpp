/*
 * Builds both 256-entry colour tables at compile time with one generator, which they call with a
 * different colour for index 7, and looks colours and names up in them. BuildColorTable sets ten
 * fixed colours, a ramp from RampColor that uses exact integer HSV arithmetic, and six greys. The
 * static_asserts pin sample ramp entries to their known values. Lookups guard the index range;
 * NearestPaletteIndex scans by weighted distance, FindPaletteIndex by exact match.
 */
#include "drawing/IndexColorTable.h"

#include "drawing/LanguageTable.h"

#include <cstdlib>

namespace {

// 255 * numerator / 800 rounded to the nearest integer, a tie going to the even one.
constexpr uint8_t ScaleEighthHundredths(int numerator)
{
    // Example: numerator 400 gives 102000 / 800 = 127, remainder 400; twice that is exactly 800, a
    // tie, and 127 is odd, so the result is 128.
    const int scaled = 255 * numerator;
    int quotient = scaled / 800;
    const int twiceRemainder = 2 * (scaled % 800);
    if (twiceRemainder > 800 || (twiceRemainder == 800 && (quotient & 1)))
        ++quotient;
    return uint8_t(quotient);
}

// One ramp entry by HSV with hue 15*hue degrees, value value100/100 and saturation 1 (halfSaturation
// false) or 0.5. Every component is a multiple of 1/800 of full scale, so the arithmetic is exact.
constexpr COLORREF RampColor(int hue, int value100, bool halfSaturation)
{
    const int sat2 = halfSaturation ? 1 : 2;  // saturation in halves
    const int sector = hue / 4;               // floor(H / 60)
    const int quarter = hue % 4;              // f = quarter / 4
    const uint8_t v = ScaleEighthHundredths(8 * value100);
    // These are the HSV terms V(1-S), V(1-Sf) and V(1-S(1-f)) written over 800: for example, p =
    // value100/100 x (1 - sat2/2) = 4 x value100 x (2 - sat2) / 800.
    const uint8_t p = ScaleEighthHundredths(4 * value100 * (2 - sat2));
    const uint8_t q = ScaleEighthHundredths(value100 * (8 - sat2 * quarter));
    const uint8_t t = ScaleEighthHundredths(value100 * (8 - sat2 * (4 - quarter)));
    switch (sector) {
    // Trace for table[11] (hue 0, value 100, half saturation): v = 255, t = p =
    // ScaleEighthHundredths(400) = 128, giving (255, 128, 128), as the first static_assert checks.
    case 0: return MakeColorRef(v, t, p);
    case 1: return MakeColorRef(q, v, p);
    case 2: return MakeColorRef(p, v, t);
    case 3: return MakeColorRef(p, q, v);
    case 4: return MakeColorRef(t, p, v);
    default: return MakeColorRef(v, p, q);
    }
}

constexpr std::array<COLORREF, 256> BuildColorTable(COLORREF colorOfIndex7)
{
    std::array<COLORREF, 256> table{};
    table[0] = MakeColorRef(0, 0, 0);
    table[1] = MakeColorRef(255, 0, 0);
    table[2] = MakeColorRef(255, 255, 0);
    table[3] = MakeColorRef(0, 255, 0);
    table[4] = MakeColorRef(0, 255, 255);
    table[5] = MakeColorRef(0, 0, 255);
    table[6] = MakeColorRef(255, 0, 255);
    table[7] = colorOfIndex7;
    table[8] = MakeColorRef(152, 152, 152);
    table[9] = MakeColorRef(192, 192, 192);
    constexpr int kValues[5] = {100, 65, 50, 30, 15};
    for (int hue = 0; hue < 24; ++hue) {
        for (int level = 0; level < 5; ++level) {
            for (int half = 0; half < 2; ++half)
                table[10 + 10 * hue + 2 * level + half] = RampColor(hue, kValues[level], half == 1);
        }
    }
    constexpr uint8_t kGreys[6] = {84, 118, 152, 187, 221, 255};
    for (int i = 0; i < 6; ++i)
        table[250 + i] = MakeColorRef(kGreys[i], kGreys[i], kGreys[i]);
    return table;
}

constexpr std::array<COLORREF, 256> kIndexColors = BuildColorTable(MakeColorRef(0, 0, 0));
constexpr std::array<COLORREF, 256> kPaletteColors = BuildColorTable(MakeColorRef(255, 255, 255));

static_assert(kIndexColors[11] == MakeColorRef(255, 128, 128));
static_assert(kIndexColors[13] == MakeColorRef(166, 83, 83));
static_assert(kIndexColors[17] == MakeColorRef(76, 38, 38));
static_assert(kIndexColors[21] == MakeColorRef(255, 159, 128));

struct NamedColor {
    const char* key;
    const char* defaultName;
};

constexpr NamedColor kNamedColors[9] = {
    {"clBlack", "Black"},   {"clRed", "Red"},         {"clYellow", "Yellow"},
    {"clGreen", "Green"},   {"clAqua", "Aqua"},       {"clBlue", "Blue"},
    {"clFuchsia", "Fuchsia"}, {"clWhite", "White"},   {"clDarkGray", "Dark Gray"},
};

std::string ColorName(int index)
{
    if (index >= 0 && index < 9)
        return GetLangString(kNamedColors[index].key, kNamedColors[index].defaultName, false);
    // Any index outside 0-8, including 9 and negative ones, gets the numbered "Color" text.
    return GetLangString("clColor", "Color", false) + " " + std::to_string(index);
}

COLORREF LookUp(const std::array<COLORREF, 256>& table, int index, std::string* name)
{
    if (name)
        *name = ColorName(index);
    // Callers pass 0-255; anything else must not read outside the table.
    return (index >= 0 && index < 256) ? table[size_t(index)] : 0;
}

int ColorDistance(COLORREF a, COLORREF b)
{
    return 3 * std::abs(int(RedOf(a)) - int(RedOf(b))) + 4 * std::abs(int(GreenOf(a)) - int(GreenOf(b))) +
           2 * std::abs(int(BlueOf(a)) - int(BlueOf(b)));
}

}  // namespace

// constinit forces static initialisation, so other files' static initialisers can read the tables
// safely.
constinit const std::array<COLORREF, 256> IndexColorTable = kIndexColors;
constinit const std::array<COLORREF, 256> PaletteColorTable = kPaletteColors;

COLORREF IndexColorToRgb(int index, std::string* name)
{
    return LookUp(kIndexColors, index, name);
}

COLORREF PaletteColorToRgb(int index, std::string* name)
{
    return LookUp(kPaletteColors, index, name);
}

int NearestPaletteIndex(COLORREF color)
{
    int best = 0;
    int bestDistance = ColorDistance(color, kPaletteColors[0]);
    // The scan stops at an exact match. The strict comparison keeps the lower index on ties.
    for (int i = 0; i < 256 && bestDistance != 0; ++i) {
        const int distance = ColorDistance(color, kPaletteColors[size_t(i)]);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int FindPaletteIndex(COLORREF color, bool blackAsWhiteIndex)
{
    // Without this flag black matches index 0 first.
    if (blackAsWhiteIndex && color == MakeColorRef(0, 0, 0))
        return 7;
    // The first match wins where colours repeat. Grey 152 is both index 8 and 252, so 8 is
    // returned; white returns 7, not 255.
    for (int i = 0; i < 256; ++i) {
        if (kPaletteColors[size_t(i)] == color)
            return i;
    }
    return -1;
}
