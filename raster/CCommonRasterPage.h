// The contract of the raster processing pages: a child window of the processing dialog that owns one
// operation's controls. Its parameters live in a RasterProcess (given by the raster command, or the
// page's own), so that the whole raster can be processed after the page's window is gone.
//
// "Posting" to the host is a queued call on the UI thread: a page change recomputes the previews, a
// finished preview repaints the dialog once.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class CRasterProcessDlg;
class ProgressSink;
class RasterImage;
class RasterProcess;
struct RasterRect;

class CCommonRasterPage : public QWidget {
    Q_OBJECT
public:
    ~CCommonRasterPage() override;

    // The page's own dialog initialisation: builds nothing more, clears `quiet`.
    virtual void OnInitDialog();
    // Preview mode with target and rect, whole mode otherwise (see RasterProcess::Process).
    virtual bool Process(RasterImage* source, RasterImage* target, const RasterRect* rect, ProgressSink* progress);
    virtual void SetSource(RasterImage* source);
    // Host's OK: recomputes hasEffect (by default from the parameters).
    virtual void UpdateEffect();
    virtual void OnHostCancel() {}
    virtual void OnHostDestroy() {}

    void PostPageChanged();
    void PostPreviewReady();
    RasterProcess& Parameters() { return *process_; }

    QPointer<CRasterProcessDlg> hostWindow;
    bool quiet = true;
    bool hasEffect = true;

protected:
    // Takes the given parameters (not owned) or, without them, the page's own.
    CCommonRasterPage(RasterProcess* process, std::unique_ptr<RasterProcess> own);
    bool IsHosted() const { return !hostWindow.isNull(); }
    // Copies the controls into the parameters while the page is hosted and not quiet.
    virtual void TakeValues() {}

private:
    std::unique_ptr<RasterProcess> own_;
    RasterProcess* process_;
};
