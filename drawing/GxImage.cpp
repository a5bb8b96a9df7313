#include "drawing/GxImage.h"

#include "display/ViewContext.h"

GX_IMPLEMENT_OBJECT_CLASS(GxImage, GxEntity)

void GxImage::CopyFrom(const GxObject& source)
{
    GxEntity::CopyFrom(source);
    if (!source.IsKindOf(&classDescriptor))
        return;
    const auto& image = static_cast<const GxImage&>(source);
    insertion = image.insertion;
    width = image.width;
    height = image.height;
    fade = image.fade;
}

void GxImage::ShowInView(ViewContext& view) const
{
    view.SetBackgroundImage(insertion, width, height, 0.0, 0.0, 0.0, fade, 0, 0, HasRaster() ? &raster_ : nullptr);
}
