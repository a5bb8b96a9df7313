// The plug-in's icon on its windows in the host: the scope, the scan wizard's steps, the scanning and
// completion dialogs and its message boxes. The host owns the application (and its window icon), so
// each window of ours is given the icon itself.
#pragma once

class QWidget;

// Sets the plug-in's icon as the window's icon.
void SetPluginWindowIcon(QWidget* window);
