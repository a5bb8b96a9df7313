/*
 * Keeps one process-wide style behind a mutex; readers get a copy, so they never see a
 * half-written style.
 */
#include "drawing/NewEntityStyle.h"

#include <mutex>

namespace {

std::mutex& StyleLock()
{
    static std::mutex lock;
    return lock;
}

NewEntityStyle& StoredStyle()
{
    static NewEntityStyle style;
    return style;
}

} // namespace

NewEntityStyle NewEntityStyle::Current()
{
    const std::lock_guard guard(StyleLock());
    return StoredStyle();
}

void NewEntityStyle::SetCurrent(const NewEntityStyle& style)
{
    const std::lock_guard guard(StyleLock());
    StoredStyle() = style;
}

void NewEntityStyle::Apply(GxEntity& entity)
{
    // One copy under the lock, so the colour and the width come from the same setting.
    const NewEntityStyle style = Current();
    entity.SetColorIndex(style.colorIndex);
    entity.SetLineWidth(style.lineWidth);
}
