/*
 * Shows tracing messages as Qt message boxes, unless a process-wide handler is set; then the
 * handler answers in place of the box.
 */
#include "traceui/TraceMessageBox.h"

#include <QMessageBox>

#include <utility>

namespace {

TraceMessageBoxHandler& Handler()
{
    static TraceMessageBoxHandler handler;
    return handler;
}

} // namespace

int TraceMessageBox(QWidget* parent, const std::string& text, bool yesNo)
{
    if (Handler())
        return Handler()(text, yesNo);
    const QString message = QString::fromStdString(text);
    if (!yesNo) {
        QMessageBox::information(parent, QString(), message);
        return kTraceBoxOk;
    }
    // Any answer but Yes, including closing the box, counts as No.
    return QMessageBox::question(parent, QString(), message, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
               ? kTraceBoxYes
               : kTraceBoxNo;
}

TraceMessageBoxHandler SetTraceMessageBoxHandler(TraceMessageBoxHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}
