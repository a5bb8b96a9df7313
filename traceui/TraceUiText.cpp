/*
 * Looks up tracing UI text, reads and writes numbers in the user's locale, and runs the name
 * dialog, which a process-wide handler can answer instead.
 */
#include "traceui/TraceUiText.h"

#include "trace/TraceText.h"
#include "traceui/CInputNameDlg.h"

#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <utility>

namespace {

NameDialogHandler& NameHandler()
{
    static NameDialogHandler handler;
    return handler;
}

} // namespace

QString UiText(const char* key, const char* fallback)
{
    return QString::fromStdString(TraceText(key, fallback));
}

QValidator* MakeUnsignedRealValidator(QObject* parent)
{
    // The separator is escaped so it stays literal in the pattern; either it or a point may appear
    // at most once, and empty text also matches.
    const QString point = QRegularExpression::escape(QLocale().decimalPoint());
    const QString pattern = QStringLiteral("[0-9]*(\\.|%1)?[0-9]*").arg(point);
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

std::optional<double> ParseUiReal(const QString& text)
{
    bool ok = false;
    double value = QLocale().toDouble(text, &ok);
    // Text the user's locale rejects is tried again in the C locale, which reads a point.
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString FormatUiReal(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    const QString point = QLocale().decimalPoint();
    // QString::number always writes a point, so the point is swapped where the locale differs.
    if (point != QStringLiteral("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

std::optional<int> ParseUiInt(const QString& text)
{
    // Only a sign and digits pass; toInt then rejects values outside int, so 99999999999 gives
    // none.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

int RunNameDialog(CInputNameDlg& dialog)
{
    if (NameHandler()) {
        // Initialise runs first, so the handler works on a set-up dialog.
        dialog.Initialise();
        return NameHandler()(dialog);
    }
    return dialog.DoModal();
}

NameDialogHandler SetNameDialogHandler(NameDialogHandler handler)
{
    return std::exchange(NameHandler(), std::move(handler));
}
