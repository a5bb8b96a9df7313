// The "Drawing Properties" page of the preferences: the current drawing colour (a colour index) and
// the current line width with its unit. On OK they become the style of the entities the drawing
// commands add from then on (NewEntityStyle), the width in drawing units through the background
// image's pixel size; the view is handed the colour and the width in pixels of the background raster.
//
// The three values live for the whole run of the program: a new page finds them as the last one left
// them. The width is kept in the unit the user chose, so the page shows again what was typed.
#pragma once

#include <QWidget>

#include <cstdint>

class CFlatButton;
class QButtonGroup;
class QGroupBox;
class QLineEdit;

class CPropPage : public QWidget {
    Q_OBJECT
public:
    enum Unit : int32_t { kInch = 0, kCentimetre = 1, kMillimetre = 2, kPixel = 3 };

    explicit CPropPage(QWidget* parent = nullptr);
    ~CPropPage() override;

    void Initialise();
    bool IsInitialised() const { return initialised_; }
    // The page's data are taken: the width must be a number, not negative. False (the focus on the
    // width and "Invalid data !" shown) otherwise.
    bool ExchangeData();
    // Sets the style of new entities and hands the colour and the width in pixels to the current
    // drawing's view.
    void OnOK();

    // A width in the unit as pixels of the current drawing's background raster; unchanged without one.
    static double WidthToPixels(double width, int32_t unit);
    // The same width in drawing units: the pixels times the background image's pixel size; without a
    // raster the width is taken as drawing units.
    static double WidthToDrawingUnits(double width, int32_t unit);

    static int32_t CurrentColor();
    static double CurrentWidth();
    static int32_t CurrentUnit();
    // Back to the program's start values (256 by layer, 0, pixel), for new entities too.
    static void ResetCurrentValues();

    CFlatButton* ColorButton() const { return colorButton_; }
    QLineEdit* WidthEdit() const { return widthEdit_; }
    QButtonGroup* UnitGroup() const { return units_; }
    QGroupBox* UnitBox() const { return unitBox_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowColor(bool whiteFor7);
    void OnChooseColor();

    CFlatButton* colorButton_;
    QLineEdit* widthEdit_;
    QGroupBox* unitBox_;
    QButtonGroup* units_;
    bool initialised_ = false;
};
