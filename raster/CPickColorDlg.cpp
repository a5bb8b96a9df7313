/*
 * Lets the user pick a colour from a raster shown across the primary screen. A side panel on the
 * left holds a swatch and R, G, B labels, and the picture is fitted into an image view on the
 * right. OnInitDialog builds the widgets, computes imageRect_ and scale_ (which map view points to
 * raster pixels) and draws. Mouse moves from the view update color_ and the panel through PixelAt
 * and ShowColor, and a left click on the picture accepts. PickColorFromImage runs the whole
 * sequence and copies color_ out on OK.
 */
#include "raster/CPickColorDlg.h"

#include "controls/CPreviewCtrl.h"
#include "drawing/LanguageTable.h"
#include "raster/RasterImage.h"
#include "raster/StretchRasterToDC.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

constexpr int kPanelWidth = 70;
constexpr COLORREF kHatchColor = 0xC3F0C3;

QString Text(const char* key, const char* defaultText)
{
    return QString::fromStdString(GetLangString(key, defaultText, false));
}

void OnMove(void* context, CPreviewCtrl*, int x, int y)
{
    static_cast<CPickColorDlg*>(context)->OnImageMove(x, y);
}

void OnButtonDown(void* context, CPreviewCtrl*, int button, int x, int y)
{
    if (button == PreviewButton::kLeft)
        static_cast<CPickColorDlg*>(context)->OnImageButtonDown(x, y);
}

} // namespace

CPickColorDlg::CPickColorDlg(const RasterImage& raster, COLORREF color, QWidget* parent)
    : QDialog(parent), raster_(raster), color_(color)
{
}

void CPickColorDlg::OnInitDialog()
{
    setWindowTitle(Text("SelectColorDlgCaption",
                        "Select color--Press mouse left button to select raster,press ESC to cancel select"));
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 800, 600);
    setGeometry(screen);
    const int w = screen.width(), h = screen.height();
    sidePanel_ = new CPreviewCtrl(this);
    sidePanel_->setGeometry(0, 0, kPanelWidth, h);
    swatch_ = new CPreviewCtrl(sidePanel_);
    swatch_->setGeometry(5, 5, 60, 50);
    swatch_->CreateBufferForWindow(16);
    const char* labels[3] = {"R:", "G:", "B:"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(labels[i]), sidePanel_);
        label->setGeometry(5, 65 + i * 40, 60, 16);
        components_[i] = new QLabel(sidePanel_);
        components_[i]->setGeometry(5, 81 + i * 40, 60, 16);
    }
    imageView_ = new CPreviewCtrl(this);
    imageView_->setGeometry(kPanelWidth, 0, w - kPanelWidth, h);
    imageView_->CreateBufferForWindow(16);
    imageView_->setMouseTracking(true);
    imageView_->setCursor(Qt::CrossCursor);
    imageView_->moveContext = this;
    imageView_->moveCallback = &OnMove;
    imageView_->buttonDownContext = this;
    imageView_->buttonDownCallback = &OnButtonDown;
    ShowColor();

    const QRect buffer = imageView_->GetBufferRect();
    const double bw = buffer.width(), bh = buffer.height();
    // Fits the raster while keeping its aspect ratio. When the view is relatively taller than the
    // raster (a < g), the width fills and the picture is centred vertically; otherwise the height
    // fills. Example: a 1000 x 800 view and a 400 x 200 raster give a = 1.25 < g = 2, scale 2.5
    // and top 150, and after the edge adjustment below a 1000 x 500 band.
    const double a = bw / bh;
    const double g = raster_.IsEmpty() ? 1.0 : double(raster_.Width()) / raster_.Height();
    if (raster_.IsEmpty()) {
        imageRect_ = QRect();
    } else if (a < g) {
        scale_ = bw / raster_.Width();
        const int t = int(std::fabs((bh - bw / g) / 2));
        imageRect_ = QRect(QPoint(0, t), QPoint(int(bw), int(t + bw / g)));
    } else {
        scale_ = bh / raster_.Height();
        const int l = int(std::fabs((bw - bh * g) / 2));
        imageRect_ = QRect(QPoint(l, 0), QPoint(int(l + bh * g), int(bh)));
    }
    // Exclusive right and bottom edges.
    imageRect_.setRight(imageRect_.right() - 1);
    imageRect_.setBottom(imageRect_.bottom() - 1);
    // The first DrawPicture sees drawn_ false and shows the waiting text, then sets drawn_, so the
    // second call draws the raster itself.
    drawn_ = false;
    DrawPicture();
    DrawPicture();
}

void CPickColorDlg::DrawPicture()
{
    QPainter* dc = imageView_->BeginDraw();
    if (!dc)
        return;
    const QRect all = imageView_->GetBufferRect();
    dc->fillRect(all, Qt::white);
    dc->fillRect(all, QBrush(QColor(RedOf(kHatchColor), GreenOf(kHatchColor), BlueOf(kHatchColor)),
                             Qt::DiagCrossPattern));
    if (!raster_.IsEmpty()) {
        if (drawn_) {
            dc->setPen(Qt::black);
            dc->drawRect(imageRect_.adjusted(-1, -1, 0, 0));
            StretchRasterToDC(&raster_, QRect(0, 0, raster_.Width(), raster_.Height()), dc, imageRect_);
        } else {
            dc->setPen(Qt::black);
            dc->drawText(QRect(0, all.height() / 2 - 20, all.width(), 40), Qt::AlignHCenter | Qt::AlignVCenter,
                         Text("SelectDlgInit", "Initializing, please wait..."));
        }
    }
    imageView_->EndDrawAndRefresh();
    drawn_ = true;
}

bool CPickColorDlg::PixelAt(int x, int y, COLORREF& color) const
{
    if (raster_.IsEmpty() || !imageRect_.contains(x, y))
        return false;
    // View offsets are divided by scale_ to give the raster column and row. With scale 2.5, a
    // point 5 to the right of the left edge is column 2.
    const int column = int((x - imageRect_.left()) / scale_);
    const int row = int((y - imageRect_.top()) / scale_);
    uint8_t bgr[3];
    // A pixel the raster cannot read counts as outside, and color is left unchanged.
    if (!raster_.TryGetPixelBGR(column, row, bgr))
        return false;
    // TryGetPixelBGR fills blue, green, red, so the bytes are taken in reverse for the colour.
    color = MakeColorRef(bgr[2], bgr[1], bgr[0]);
    return true;
}

void CPickColorDlg::ShowColor()
{
    swatch_->FillBuffer(color_);
    components_[0]->setText(QString::number(RedOf(color_)));
    components_[1]->setText(QString::number(GreenOf(color_)));
    components_[2]->setText(QString::number(BlueOf(color_)));
}

QString CPickColorDlg::ComponentText(int component) const
{
    return components_[component] ? components_[component]->text() : QString();
}

void CPickColorDlg::OnImageMove(int x, int y)
{
    // PixelAt writes into color_ only on success, so leaving the picture keeps the last colour
    // shown.
    if (PixelAt(x, y, color_))
        ShowColor();
}

void CPickColorDlg::OnImageButtonDown(int x, int y)
{
    if (!PixelAt(x, y, color_))
        return;
    ShowColor();
    accept();
}

void CPickColorDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        reject();
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        accept();
    else
        QDialog::keyPressEvent(event);
}

bool PickColorFromImage(const RasterImage& raster, COLORREF& color, QWidget* parent)
{
    // Empty and 1-bit rasters are refused before any dialog is built.
    if (raster.IsEmpty() || raster.BitsPerPixel() == 1)
        return false;
    CPickColorDlg dialog(raster, color, parent);
    dialog.OnInitDialog();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    color = dialog.Color();
    return true;
}
