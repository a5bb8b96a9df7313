/*
 * Makes the chain-link label that goes between two linked edits, from a bitmap in this library's
 * Qt resources.
 */
#include "raster/ResampleLinkLabel.h"

#include "controls/CLabel.h"
#include "drawing/ColorRef.h"

#include <QSizePolicy>

// The picture lives in this library's resources, which a static library must register itself.
static bool InitRasterUiResources()
{
    Q_INIT_RESOURCE(rasterui);
    return true;
}

CLabel* CreateResampleLinkLabel(QWidget* parent)
{
    // A function-local static, so the resources are registered once, on first use, even from
    // several threads.
    static const bool resources = InitRasterUiResources();
    (void)resources;
    auto* label = new CLabel(parent);
    label->LoadBitmap(QStringLiteral(":/rasterui/ResampleLink.bmp"));
    label->SetBackColor(MakeColorRef(255, 255, 255));
    label->SetTransparent(1);
    label->bitmapMode = 1;
    label->bitmapTransparent = 1;
    // The label is never smaller than the picture, keeps its width, and may stretch in height
    // along the linked edits.
    label->setMinimumSize(label->Bitmap().size());
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return label;
}
