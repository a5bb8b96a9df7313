// Keys typed ahead of a command's dialog reach that dialog, whole and in order.
//
// A command that opens a dialog ("open", "save", "insertimage", ...) starts on the blank or Enter that
// ends its name, and its dialog shows a moment later, once the GUI thread has built it. A quick typist
// is already typing the answer (a file name, then Enter). Until the dialog shows, those keys reach the
// drawing view, which holds them while the command works. Once it shows, Qt drops every key that comes
// for the main window, now blocked by the modal dialog, until the window system has given the dialog
// the keyboard focus; and the keys still queued would reach the dialog before those the view holds.
//
// The relay lives while the frame runs one command dialog (GUI thread). As soon as the first modal
// window's event loop runs, it lets the window system hand that window the focus while the typed keys
// stay queued (the wait is bounded, for a desktop that withholds the focus), then gives the keys the
// view holds to the window's focus widget; the queued keys follow them. An Enter among the held keys
// answers the dialog; the keys after it wait for the command's next request. A dialog that never
// shows a window leaves the keys with the view.
#pragma once

#include <QObject>
#include <QPointer>

class CMainView;
class QWidget;

class DialogKeyRelay : public QObject {
public:
    explicit DialogKeyRelay(CMainView& view);
    ~DialogKeyRelay() override;
    DialogKeyRelay(const DialogKeyRelay&) = delete;
    DialogKeyRelay& operator=(const DialogKeyRelay&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs from the dialog's event loop, before the keys queued meanwhile.
    void HandOver();

    CMainView& view_;
    QPointer<QWidget> dialog_;  // the first modal window shown while the relay lives
    int loopLevelBeforeDialog_ = 0;
};

// Lets the window system give a shown window the keyboard focus, with the keys typed meanwhile left
// queued: given to the window it blocks, Qt would drop them. The wait ends when the window has the
// focus or has closed, or after half a second (a desktop that withholds the focus). GUI thread.
void WaitForKeyboardFocus(QWidget& window);
