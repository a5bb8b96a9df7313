/*
 * Registers the plug-in's built-in resources once, on the first icon request. It then builds one
 * QIcon from PNG files at seven sizes and sets it on each window passed in; a null window is
 * skipped.
 */
#include "scanplugin/PluginIcon.h"

#include <QIcon>
#include <QWidget>

// Outside any namespace: Q_INIT_RESOURCE declares the registration function where it stands.
static bool RegisterIconResources()
{
    Q_INIT_RESOURCE(kesptools);
    return true;
}

namespace {

const QIcon& PluginIcon()
{
    // Function-local statics run once, and in this order, so the resources are registered before
    // the icon's files are read from them.
    static const bool registered = RegisterIconResources();
    (void)registered;
    static const QIcon icon = [] {
        QIcon made;
        for (const int size : {16, 24, 32, 48, 64, 128, 256})
            made.addFile(QString(":/kesptools/appicon/kesptools-%1.png").arg(size), QSize(size, size));
        return made;
    }();
    return icon;
}

}  // namespace

void SetPluginWindowIcon(QWidget* window)
{
    if (window)
        window->setWindowIcon(PluginIcon());
}
