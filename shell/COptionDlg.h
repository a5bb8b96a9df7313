// The options dialog: crosshair, pick box, aperture and snap marker sizes, the snap marker colour, the
// rows of the command box and whether the right button opens the snap menu in the drawing area.
//
// It edits copies and writes the preference fields only on OK; the preferences reach the registry
// store at exit. Opened modally on the GUI thread by the "CADOption" command, which then has the frame
// give the command box its new row count.
#pragma once

#include "drawing/ColorRef.h"

#include <QDialog>
#include <QString>

#include <array>

class CPreviewCtrl;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

class COptionDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCrosshairId = 2014;
    static constexpr int kPickBoxId = 2016;
    static constexpr int kApertureId = 2018;
    static constexpr int kMarkerSizeId = 2020;
    static constexpr int kRowsId = 2025;
    static constexpr int kColorButtonId = 2021;
    static constexpr int kSwatchId = 2022;
    static constexpr int kRightMenuId = 2060;

    explicit COptionDlg(QWidget* parent = nullptr);
    ~COptionDlg() override;

    // 1 (OK) or 2 (Cancel).
    int DoModal();
    QSlider* Slider(int id) const;
    // The value label beside a slider.
    QLabel* ValueLabel(int sliderId) const;
    QCheckBox* RightMenuCheck() const { return rightMenu_; }
    CPreviewCtrl* Swatch() const { return swatch_; }
    COLORREF MarkerColor() const { return markerColor_; }

    // The colour button: the colour chooser, then the swatch in the new colour.
    void OnMarkerColor();

public slots:
    void accept() override;

protected:
    // The colour chooser; true when the user confirms.
    virtual bool ChooseColor(COLORREF& color);
    void showEvent(QShowEvent* event) override;

private:
    struct Track {
        int sliderId;
        int captionId;
        int valueId;
        int minimum;
        int maximum;
        const char* captionKey;
        QSlider* slider = nullptr;
        QLabel* caption = nullptr;
        QLabel* value = nullptr;
        QString text{};  // the value label's text, exchanged with the label
    };

    void OnInitDialog();
    void SetCaptions();
    void FillSwatch();
    Track* TrackOf(int sliderId);

    std::array<Track, 5> tracks_;
    CPreviewCtrl* swatch_;
    QPushButton* colorButton_;
    QCheckBox* rightMenu_;
    QPushButton* ok_;
    QPushButton* cancel_;
    int rightButtonMenu_ = 0;
    COLORREF markerColor_ = 0;
    bool initialised_ = false;
};
