// The raster processing dialog: the raster unprocessed and as the hosted page would leave it, side by
// side, with zoom (0.1 to 2.0 source pixels per preview pixel), scrolling, dragging and the choice of
// the shown area; OK or Cancel ends it. The page does the processing; the dialog computes each
// preview on the visible part of the raster only.
//
// The handlers are public so that the rules can be exercised without a user.
#pragma once

#include "raster/RasterImage.h"

#include <QDialog>

#include <cstdint>

class CCommonRasterPage;
class CPreviewCtrl;
class QLabel;
class QPushButton;
class QScrollBar;

class CRasterProcessDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRasterProcessDlg(RasterImage* source, QWidget* parent = nullptr);
    ~CRasterProcessDlg() override;

    // Before DoModal. With ownsPage the dialog deletes the page when it is destroyed.
    void SetPage(const QString& caption, uint32_t templateId, CCommonRasterPage* page, bool ownsPage);
    // Lays out, places the page and computes the first previews.
    void OnInitDialog();
    // Runs modally; afterwards the page is no longer hosted. 1 OK, 2 Cancel.
    int DoModal();

    void OnZoomIn();
    void OnZoomOut();
    void OnOneToOne();
    void OnWheel(int delta);
    void OnDisplayArea();
    void OnButtonDown(int x, int y);
    void OnButtonUp();
    void OnDragMove(int x, int y);
    void OnPageChanged();
    void OnPreviewReady();
    void OnOk();
    void OnCancel();

    double Scale() const { return scale_; }
    int32_t VisibleWidth() const { return visibleWidth_; }
    int32_t VisibleHeight() const { return visibleHeight_; }
    bool HScrollShown() const { return hScrollShown_; }
    bool VScrollShown() const { return vScrollShown_; }
    QScrollBar* HorizontalBar() const { return hBar_; }
    QScrollBar* VerticalBar() const { return vBar_; }
    QPushButton* ZoomInButton() const { return zoomIn_; }
    QPushButton* ZoomOutButton() const { return zoomOut_; }
    CPreviewCtrl* SourcePreview() const { return sourcePreview_; }
    CPreviewCtrl* ProcessedPreview() const { return processedPreview_; }
    const RasterImage& PreviewImage() const { return previewImage_; }
    int PreviewsComputed() const { return previewsComputed_; }
    static int PreviewWidth() { return previewWidth_; }
    static int PreviewHeight() { return previewHeight_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void UpdateScrollBars();
    void UpdatePreviews();
    void DrawPreview(CPreviewCtrl* preview, const RasterImage* raster, const QRect& source, const QRect& destination);

    bool dragging_ = false;
    int32_t lastX_ = 0, lastY_ = 0;
    RasterImage* source_;
    RasterImage previewImage_;
    double scale_ = 1.0;
    int32_t visibleWidth_ = 0, visibleHeight_ = 0;
    QString caption_;
    bool ownsPage_ = true;
    bool hScrollShown_ = false, vScrollShown_ = false;
    uint32_t templateId_ = 0;
    CCommonRasterPage* page_ = nullptr;
    int previewsComputed_ = 0;

    CPreviewCtrl* sourcePreview_ = nullptr;
    CPreviewCtrl* processedPreview_ = nullptr;
    QScrollBar* hBar_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    QPushButton* oneToOne_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    QPushButton* displayArea_ = nullptr;
    QLabel* sourceLabel_ = nullptr;
    QLabel* processedLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;

    static int previewWidth_;
    static int previewHeight_;
};
