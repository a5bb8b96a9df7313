// kespcad's icon: the window icon of the main window and every dialog (set once for the whole
// application), and the icon files that the desktop entry of `kespcad install` names.
#pragma once

#include <QIcon>
#include <QString>

#include <array>

class ProgramIcon {
public:
    // The pixel sizes the icon is drawn in (tools/make-icons.py).
    static constexpr std::array<int, 7> kSizes = {16, 24, 32, 48, 64, 128, 256};
    // The name that desktop entries give as their icon.
    static constexpr const char* kIconName = "kespcad";

    // The icon in all its sizes (a GUI application is needed).
    static QIcon Icon();
    // The picture of one size as a PNG resource path.
    static QString ResourcePath(int size);
    // Makes the icon the application's window icon, so every window and dialog shows it.
    static void InstallAsWindowIcon();
};
