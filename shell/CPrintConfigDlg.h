// The print configuration dialog: which part of the drawing is printed (the view or a picked window),
// the printer and copies, colours, paper unit, rotation, position and scale (a fixed ratio or scaled
// to fit). It keeps its settings under "Software\KESP\CAD\PrintCfg" and opens the print preview.
//
// The print command holds a CPrintConfigDlg (plain settings, made on the command thread through the
// dialog factory); each show builds the window on the UI thread, which reads the stored settings
// again, and copies its results back when it closes with Print.
#pragma once

#include "commands/PrintJob.h"

#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QSpinBox;
class SettingsStore;

// What the dialog needs to know of the printer, in printer pixels.
struct PrinterMetrics {
    int32_t printableWidth = 0;   // HORZRES
    int32_t printableHeight = 0;  // VERTRES
    int32_t pixelsPerInch = 0;    // LOGPIXELSY, used for both axes
    int32_t physicalWidth = 0;
    int32_t physicalHeight = 0;
    int32_t physicalOffsetX = 0;
    int32_t physicalOffsetY = 0;
};

class CPrintConfigDlg : public PrintConfigDialog {
public:
    static constexpr const char* kSettingsKey = "Software\\KESP\\CAD\\PrintCfg";

    int32_t DoModal() override;

    int32_t copies = 1;
    // Where the settings live (null: the user's store) and where the printer's metrics come from
    // (empty: the shell's printer); tests replace both.
    SettingsStore* store = nullptr;
    std::function<std::optional<PrinterMetrics>()> metrics;
    // Runs the preview instead of showing it (tests).
    std::function<void(class CPrintPreviewDlg&)> previewRunner;
};

// The window of one show.
class CPrintConfigWindow : public QDialog {
public:
    CPrintConfigWindow(CPrintConfigDlg& owner, QWidget* parent = nullptr);

    // The handlers of the controls, public for the tests.
    void OnAreaChanged();
    void OnUnitChanged();
    void OnCenterClicked();
    void OnFitClicked();
    void OnRotationChanged();
    void OnPreview();
    void OnWindowPick();
    void OnDeviceSetup();
    void accept() override;

    bool SaveSettings();
    bool ComputeScale();
    bool ComputeOffsets();
    void FitScaleToPaper();
    void CenterOnPaper();

    QLineEdit& OffsetXEdit() { return *offsetX_; }
    QLineEdit& OffsetYEdit() { return *offsetY_; }
    QLineEdit& PaperUnitsEdit() { return *paperUnits_; }
    QLineEdit& DrawingUnitsEdit() { return *drawingUnits_; }
    QRadioButton& DisplayButton() { return *display_; }
    QRadioButton& WindowButton() { return *window_; }
    QRadioButton& InchButton() { return *inch_; }
    QRadioButton& MmButton() { return *mm_; }
    QComboBox& ColorList() { return *colors_; }
    QComboBox& RotationList() { return *rotation_; }
    QCheckBox& CenterCheck() { return *center_; }
    QCheckBox& FitCheck() { return *fit_; }
    QLabel& PaperSizeLabel() { return *paperSize_; }
    QLabel& UnitLabel() { return *unitLabel_; }
    QSpinBox& CopiesBox() { return *copies_; }

private:
    void BuildControls();
    void LoadSettings();
    void UpdatePaperSize();
    void Refit();
    void Recentre();
    bool InMillimetres() const;
    const PrintRegion* Active() const;
    std::optional<PrinterMetrics> Metrics() const;
    SettingsStore& Store() const;
    void ShowParamError();
    bool ExchangeCopies();

    CPrintConfigDlg& owner_;
    const PrintRegion* active_ = nullptr;
    double paperWidth_ = 0.0;
    double paperHeight_ = 0.0;
    double scale_ = 1.0;
    int32_t offsetXPixels_ = 0;
    int32_t offsetYPixels_ = 0;

    QRadioButton* display_ = nullptr;
    QRadioButton* window_ = nullptr;
    QComboBox* colors_ = nullptr;
    QSpinBox* copies_ = nullptr;
    QRadioButton* inch_ = nullptr;
    QRadioButton* mm_ = nullptr;
    QLabel* paperSize_ = nullptr;
    QComboBox* rotation_ = nullptr;
    QLineEdit* offsetX_ = nullptr;
    QLineEdit* offsetY_ = nullptr;
    QCheckBox* center_ = nullptr;
    QLabel* unitLabel_ = nullptr;
    QLineEdit* paperUnits_ = nullptr;
    QLineEdit* drawingUnits_ = nullptr;
    QCheckBox* fit_ = nullptr;
};
