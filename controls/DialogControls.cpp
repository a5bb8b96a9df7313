/*
 * Stores dialog control ids as a dynamic Qt property and looks controls up by that id. Text is
 * read and written through whichever text accessor the widget's class has.
 */
#include "controls/DialogControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace {
// The name of the dynamic property that holds the id on each widget.
constexpr const char* kControlIdProperty = "kespControlId";
}

void SetDlgCtrlID(QWidget* control, int id)
{
    if (control)
        control->setProperty(kControlIdProperty, id);
}

int GetDlgCtrlID(const QWidget* control)
{
    // A missing property converts to 0, so a widget given id 0 and a widget with no id look the
    // same.
    return control ? control->property(kControlIdProperty).toInt() : 0;
}

QWidget* GetDlgItem(const QWidget* parent, int id)
{
    if (!parent)
        return nullptr;
    // Searches every descendant, not only direct children, and returns the first match in the
    // order findChildren lists them.
    for (QWidget* child : parent->findChildren<QWidget*>()) {
        if (GetDlgCtrlID(child) == id)
            return child;
    }
    return nullptr;
}

void SetWindowText(QWidget* control, const QString& text)
{
    // Tried in this order, and the first class that matches wins; a combo box takes the text only
    // when it is editable. Any other widget gets its window title set, and null does nothing.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
        combo->setEditText(text);
    else if (control)
        control->setWindowTitle(text);
}

QString GetWindowText(const QWidget* control)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    // Unlike the setter, this returns the current text of any combo box, editable or not.
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    return control ? control->windowTitle() : QString();
}
