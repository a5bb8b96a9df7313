// Keys typed as the window system delivers them, for the shell's typing tests.
#pragma once

#include "shell/FrameTyping.h"

#include <QString>
#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>

// Types as a person at a keyboard does: from a thread of its own, so keys keep coming while the GUI
// thread is busy (building a dialog, asking a question). The keys are queued as the window system
// queues them, and each goes to the window that has the keyboard focus when the GUI thread takes it.
// The first `slowKeys` keys come `delay` apart, the rest at once. "\r" is Enter, "\x1b" Esc.
class Typist {
public:
    Typist(std::string text, std::chrono::milliseconds delay, size_t slowKeys = std::numeric_limits<size_t>::max())
        : thread_([this, text = std::move(text), delay, slowKeys] {
              for (size_t i = 0; i < text.size(); ++i) {
                  const char c = text[i];
                  const Qt::Key key = c == '\r' ? Qt::Key_Return : c == '\x1b' ? Qt::Key_Escape : KeyOf(c);
                  const QString typed(QChar::fromLatin1(c));
                  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                          nullptr, type, key, Qt::NoModifier, typed);
                  if (i < slowKeys)
                      std::this_thread::sleep_for(delay);
              }
              finished_.store(true);
          })
    {
    }
    ~Typist() { thread_.join(); }
    bool Finished() const { return finished_.load(); }
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;

private:
    std::atomic<bool> finished_{false};
    std::thread thread_;  // last: it starts once the rest is made
};
