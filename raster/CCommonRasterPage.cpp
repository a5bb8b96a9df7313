/*
 * Implements the behaviour that all pages share: holding the parameters, copying the controls into
 * them before processing, and queuing notifications to the host dialog. Pages override TakeValues
 * and may override Process or UpdateEffect.
 */
#include "raster/CCommonRasterPage.h"

#include "raster/CRasterProcessDlg.h"
#include "raster/RasterProcess.h"

#include <QMetaObject>

CCommonRasterPage::CCommonRasterPage(RasterProcess* process, std::unique_ptr<RasterProcess> own)
    : own_(std::move(own)), process_(process ? process : own_.get())
{
}

CCommonRasterPage::~CCommonRasterPage() = default;

void CCommonRasterPage::OnInitDialog()
{
    quiet = false;
}

bool CCommonRasterPage::Process(RasterImage* source, RasterImage* target, const RasterRect* rect,
                                ProgressSink* progress)
{
    if (!source)
        return false;
    if (IsHosted() && !quiet)
        TakeValues();
    // A preview needs both a target and a rect; only a successful preview asks the host to
    // repaint.
    const bool preview = target && rect;
    const bool result = process_->Process(source, target, rect, progress);
    if (preview && result)
        PostPreviewReady();
    return result;
}

void CCommonRasterPage::SetSource(RasterImage*) {}

void CCommonRasterPage::UpdateEffect()
{
    if (IsHosted())
        TakeValues();
    hasEffect = process_->HasEffect();
}

void CCommonRasterPage::PostPageChanged()
{
    // Once the host is gone the QPointer is null and nothing is posted. Because the call is
    // queued, it runs after the current handler returns.
    if (CRasterProcessDlg* host = hostWindow.data())
        QMetaObject::invokeMethod(host, &CRasterProcessDlg::OnPageChanged, Qt::QueuedConnection);
}

void CCommonRasterPage::PostPreviewReady()
{
    if (CRasterProcessDlg* host = hostWindow.data())
        QMetaObject::invokeMethod(host, &CRasterProcessDlg::OnPreviewReady, Qt::QueuedConnection);
}
