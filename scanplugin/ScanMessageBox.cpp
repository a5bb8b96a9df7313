/*
 * Shows a QMessageBox carrying the plug-in's icon. When a handler is set, it instead passes the
 * text, caption and buttons to the handler and returns its answer, showing nothing and leaving the
 * parent and icon unused. The handler is one function-local static shared by every call.
 */
#include "scanplugin/ScanMessageBox.h"

#include "scanplugin/PluginIcon.h"

#include <QMessageBox>

namespace {

ScanMessageBoxHandler& Handler()
{
    static ScanMessageBoxHandler handler;
    return handler;
}

}  // namespace

ScanMessageBoxHandler SetScanMessageBoxHandler(ScanMessageBoxHandler handler)
{
    // Moving the old handler out and assigning the new one returns the replaced handler; an empty
    // handler tests false, so boxes show again.
    ScanMessageBoxHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

int ScanMessageBox(QWidget* parent, const std::string& text, ScanBoxButtons buttons, ScanBoxIcon icon,
                   const std::string& caption)
{
    if (Handler())
        return Handler()(text, caption, buttons);
    QMessageBox box(parent);
    SetPluginWindowIcon(&box);
    box.setWindowTitle(QString::fromStdString(caption.empty() ? std::string("kesptools") : caption));
    box.setText(QString::fromStdString(text));
    box.setIcon(icon == ScanBoxIcon::Stop ? QMessageBox::Critical
                : icon == ScanBoxIcon::Information ? QMessageBox::Information
                : icon == ScanBoxIcon::Question    ? QMessageBox::Question
                                                   : QMessageBox::NoIcon);
    if (buttons == ScanBoxButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // An Ok box answers IDOK however it was closed.
    box.exec();
    return IDOK;
}
