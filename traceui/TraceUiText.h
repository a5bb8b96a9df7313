// Small helpers shared by the tracing pages and dialogs.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class CInputNameDlg;
class QObject;
class QValidator;

// The language text of the key, or the default.
QString UiText(const char* key, const char* fallback);

// Accepts digits and one decimal point only (no sign), as the angle and width edits do.
QValidator* MakeUnsignedRealValidator(QObject* parent);
// The number the whole text gives, with the user's decimal separator or a point; none otherwise.
std::optional<double> ParseUiReal(const QString& text);
// The value with that many decimals and the user's decimal separator.
QString FormatUiReal(double value, int decimals);
// A whole base-10 number with nothing left over (a sign allowed); none otherwise.
std::optional<int> ParseUiInt(const QString& text);

// Runs the name dialog modally (1 OK, 2 Cancel); tests answer it instead.
int RunNameDialog(CInputNameDlg& dialog);
using NameDialogHandler = std::function<int(CInputNameDlg&)>;
NameDialogHandler SetNameDialogHandler(NameDialogHandler handler);
