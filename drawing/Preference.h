// The user's display and input preferences, shared by the drawing, the display and the dialogs.
//
// One object for the whole run (GetPreference): constructed with the defaults and a few values taken
// from the desktop (decimal separator, degree sign, window colours, default printer), loaded from
// the settings store at start-up, changed in place by dialogs and status-bar toggles, saved at exit.
// The UI thread writes the fields; the command and redraw threads read them without a lock, each
// field being a single aligned word or byte.
//
// The desktop values are taken when the object is first used: use it first after the QApplication
// exists, or the window colours fall back to white and black.
#pragma once

#include "drawing/ColorRef.h"

#include <QPageLayout>

#include <cstdint>
#include <memory>
#include <string>

class SettingsStore;

// The printer that printing and print setup start from, as plain settings: the drawing core links no
// print library. The shell makes its printer from them and stores the user's print-setup choices back.
struct PrintSetupRecord {
    std::string printerName;  // empty: the desktop's default printer
    QPageLayout pageLayout;   // page size, orientation and margins; invalid: the printer's own

    // Options of the print dialogs that use this setup: no selection and no page range, as the
    // whole drawing view is printed; printing to a file is offered; copies are the printer's own.
    bool allowSelection = false;
    bool allowPageRange = false;
    bool allowPrintToFile = true;
    bool printerCopies = true;
};

class Preference {
public:
    static constexpr const char* kSettingsKey = "Software\\KESP\\CAD\\Preference";

    Preference();
    ~Preference();
    Preference(const Preference&) = delete;
    Preference& operator=(const Preference&) = delete;

    // Reads the stored values from the user's settings store; a missing key or value, or one of
    // another type, keeps the current value. Sizes are clamped to what the display can draw.
    void Load();
    void Load(const SettingsStore& store);
    // Writes the stored values; failures are ignored.
    void Save() const;
    void Save(SettingsStore& store) const;

    COLORREF CursorColor = 0xFFFFFF;
    int16_t CursorSize = 10;         // crosshair size, percent of the view; 100 spans the view
    uint8_t HalfSelBoxWidth = 5;     // pick box half size, pixels
    uint8_t HalfOSnapBoxWidth = 5;   // object-snap aperture half size, pixels
    uint8_t OSnapMarkerSize = 6;     // snap marker half size, pixels
    COLORREF OSnapMarkerColor = 0x00FFFF;
    // Object-snap modes: bit 0 end, 1 mid, 2 centre, 3 node, 4 quadrant, 5 intersection,
    // 6 insertion, 7 perpendicular, 8 tangent, 9 nearest; bit 14 switches snapping off.
    uint32_t OSnapMode = 0x25;
    bool Ortho = false;              // not stored; every new drawing resets it
    COLORREF CmdInputBgColor = 0;    // not stored: the window colour, lighter
    COLORREF CmdLineBgColor = 0;     // the window colour, darker
    COLORREF CmdLineFgColor = 0;     // the window-text colour
    int16_t CmdLineNumber = 3;       // rows of the command box
    bool RBtnMenu = true;            // the right button opens the object-snap menu
    uint8_t EdgeMode = 0;            // edge mode of trim and extend
    uint32_t HoverDelay = 500;       // ms before the tooltip of the entity under the cursor
    int16_t GripColor = 5;           // colour index of grips
    int16_t HotGripColor = 1;        // colour index of a selected grip
    uint8_t GripHalfSize = 4;        // grip half size and grip snap aperture, pixels
    bool HighltEntity = true;        // highlight the entity under the cursor
    char DecimalSeparator = '.';     // the user's decimal separator
    std::string DegreeSign;          // U+00B0 as UTF-8
    PrintSetupRecord PrintSetup;

private:
    void TakeDesktopSettings();
};

// The program's preferences.
Preference& GetPreference();
