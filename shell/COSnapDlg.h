// The object-snap dialog: one check box per snap mode and the master switch (the F3 toggle), over the
// snap-mode word of the preferences. OK replaces the word whole with what the boxes show.
//
// Opened modally on the GUI thread by the "osnap" command (through the command dialog factory) and by
// the frame's snap menu and status-bar pane (through the frame's snapDialog hook). The word is a plain
// preference value that the engine's snap evaluation reads.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QPushButton;

class COSnapDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSwitchId = 2012;
    static constexpr uint32_t kSnapOffBit = 0x4000;

    explicit COSnapDlg(QWidget* parent = nullptr);
    ~COSnapDlg() override;

    // 1 (OK) or 2 (Cancel).
    int DoModal();
    QCheckBox* Check(int id) const;

    // The boxes' values, in dialog order.
    int snapOn = 0;
    int center = 0;
    int endPoint = 0;
    int insertion = 0;
    int intersection = 0;
    int midPoint = 0;
    int nearest = 0;
    int perpendicular = 0;
    int quadrant = 0;
    int tangent = 0;

    // The word the values stand for: 16384 while the switch is off, then each checked mode's bit.
    uint32_t ModeWord() const;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void SetCaptions();
    // The boxes from the values, or with save the values from the boxes.
    void DoDataExchange(bool save);
    int* ValueOf(int id);

    QCheckBox* switch_;
    QGroupBox* modes_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool initialised_ = false;
};
