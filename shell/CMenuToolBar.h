// A toolbar built from a toolbar block of the menu file. Its buttons send their command ids to the
// frame like menu items; a button pressed with the mouse shows its help text in the status bar's
// first pane until the button is released (and the text follows the mouse from button to button while
// it is shown); a change in its layer list box is reported to the frame.
#pragma once

#include <QToolBar>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class QComboBox;

class CMenuToolBar : public QToolBar {
    Q_OBJECT

public:
    // Shows a help text (empty: clears it).
    using StatusTextHandler = std::function<void(const std::string& text)>;
    // The help text of a command id; false when it has none.
    using HelpLookup = std::function<bool(int32_t id, std::string& text)>;

    CMenuToolBar(const QString& caption, QWidget* parent);

    void SetStatusHandlers(HelpLookup lookup, StatusTextHandler show);
    // Registers a button's action under its command id.
    void AddCommandAction(int32_t id, QAction* action);
    QAction* ActionOf(int32_t id) const;
    // Shows the button of the id pressed or not.
    bool SetButtonChecked(int32_t id, bool checked);

    QComboBox* LayerList() const { return layerList_; }
    void SetLayerList(QComboBox* combo, std::function<void()> onChange);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int32_t CommandIdOf(QObject* button) const;
    void ShowStatus(int32_t id);
    void ClearStatus();

    std::map<int32_t, QAction*> actions_;
    QComboBox* layerList_ = nullptr;
    HelpLookup helpLookup_;
    StatusTextHandler showStatus_;
    bool statusSet_ = false;
};
