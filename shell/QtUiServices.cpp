/*
 * Implements the UI services with Qt. The beep, dialogs and message boxes go through
 * RunOnGuiThread, so a call from any thread runs on the GUI thread, and its result is read after
 * the call returns. The wait-cursor calls act only when they are already on the GUI thread.
 * Dialogs are parented on the active window, if there is one.
 */
#include "shell/QtUiServices.h"

#include "platform/GuiThreadCall.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>

#include <functional>

namespace {

bool OnGuiThread()
{
    // This is also false before a QCoreApplication exists, so the cursor calls do nothing then.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs the work on the GUI thread and waits for it.
void RunOnGuiThread(const std::function<void()>& work)
{
    CallOnGuiThread(work);
}

QWidget* DialogParent()
{
    return QApplication::activeWindow();
}

}  // namespace

void QtUiServices::Beep()
{
    RunOnGuiThread([] { QApplication::beep(); });
}

void QtUiServices::BeginWaitCursor()
{
    if (OnGuiThread())
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUiServices::EndWaitCursor()
{
    // The cursor is restored only when an override is set, so an End without a matching Begin does
    // nothing.
    if (OnGuiThread() && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool QtUiServices::BrowseForFolder(const std::string& title, std::string& path)
{
    QString chosen;
    RunOnGuiThread([&] {
        chosen = QFileDialog::getExistingDirectory(DialogParent(), QString::fromStdString(title),
                                                   QString::fromStdString(path));
    });
    // An empty result means the dialog was cancelled; path then keeps its old value.
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool QtUiServices::ChooseItem(const std::string& title, const std::string& label,
                              const std::vector<std::string>& items, int& chosen)
{
    if (items.empty())
        return false;
    QStringList names;
    for (const std::string& item : items)
        names << QString::fromStdString(item);
    bool ok = false;
    QString picked;
    RunOnGuiThread([&] {
        picked = QInputDialog::getItem(DialogParent(), QString::fromStdString(title), QString::fromStdString(label),
                                       names, std::clamp(chosen, 0, int(names.size()) - 1), false, &ok);
    });
    if (!ok)
        return false;
    // The index is found by text, so when two names are the same, the first matching row is
    // reported.
    chosen = static_cast<int>(names.indexOf(picked));
    return chosen >= 0;
}

void QtUiServices::ShowMessage(const std::string& text)
{
    RunOnGuiThread([&] {
        QMessageBox::information(DialogParent(), QCoreApplication::applicationName(), QString::fromStdString(text));
    });
}
