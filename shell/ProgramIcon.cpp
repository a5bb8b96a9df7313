/*
 * Builds the program's icon from PNG resources, one file for each size in kSizes, and makes sure
 * the shell resources are registered before any path is used.
 */
#include "shell/ProgramIcon.h"

#include "shell/ShellResources.h"

#include <QApplication>

QIcon ProgramIcon::Icon()
{
    InitShellResources();
    QIcon icon;
    for (const int size : kSizes)
        icon.addFile(ResourcePath(size), QSize(size, size));
    return icon;
}

QString ProgramIcon::ResourcePath(int size)
{
    InitShellResources();
    // For example, size 48 gives ":/kespcad/appicon/kespcad-48.png".
    return QString(":/kespcad/appicon/kespcad-%1.png").arg(size);
}

void ProgramIcon::InstallAsWindowIcon()
{
    QApplication::setWindowIcon(Icon());
}
