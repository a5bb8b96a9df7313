/*
 * Plays back a Script as a TWAIN source. OnEnable fixes the range next_ .. last_ of pictures for
 * this acquisition from the negotiated transfer count and posts its answer at once.
 * PendingImageInfo and TransferPending then serve the picture at next_, and EndPending advances
 * next_ until it reaches last_.
 */
#include "raster/SyntheticTwainSource.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t ReadInt32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t ReadUint16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Converts the header's pixels per metre to TWAIN fixed-point dots per inch by truncation: 10000
// gives exactly 254.0, while 11811 gives 299.9994, so Whole 299 and Frac just below 65536.
TW_FIX32 DotsPerInch(int32_t pixelsPerMetre)
{
    TW_FIX32 fix;
    const double dpi = pixelsPerMetre / 100.0 * 2.54;
    fix.Whole = static_cast<TW_INT16>(dpi);
    fix.Frac = static_cast<TW_UINT16>((dpi - fix.Whole) * 65536.0);
    return fix;
}

} // namespace

bool ImageInfoOfPackedDib(const std::vector<uint8_t>& dib, TW_IMAGEINFO& info)
{
    // The size field must name at least the 40-byte info header. A negative height marks top-down
    // rows, so the magnitude is the length.
    if (dib.size() < 40 || ReadInt32(dib.data()) < 40)
        return false;
    info = TW_IMAGEINFO{};
    info.ImageWidth = ReadInt32(dib.data() + 4);
    info.ImageLength = std::abs(ReadInt32(dib.data() + 8));
    info.BitsPerPixel = static_cast<TW_INT16>(ReadUint16(dib.data() + 14));
    info.XResolution = DotsPerInch(ReadInt32(dib.data() + 24));
    info.YResolution = DotsPerInch(ReadInt32(dib.data() + 28));
    const bool colour = info.BitsPerPixel >= 16;
    info.SamplesPerPixel = colour ? 3 : 1;
    for (int i = 0; i < info.SamplesPerPixel; ++i)
        info.BitsPerSample[i] = colour ? 8 : info.BitsPerPixel;
    info.PixelType = colour ? TWPT_RGB : info.BitsPerPixel == 1 ? TWPT_BW : TWPT_GRAY;
    return true;
}

SyntheticTwainSource::SyntheticTwainSource(const char* productName, Script script)
    : TwainDataSource("KESP", "Synthetic", productName), script_(std::move(script))
{
}

bool SyntheticTwainSource::OnEnable(bool)
{
    if (script_.refuseEnable)
        return false;
    ++enableCount_;
    next_ = 0;
    const TW_INT16 count = TwainDataSource::TransferCount();
    // A TransferCount of -1 means all pictures; otherwise at most that many, so 5 pictures with a
    // count of 2 give last_ 2.
    last_ = count < 0 ? script_.pictures.size() : std::min<size_t>(script_.pictures.size(), size_t(count));
    // Posting from here works because the base class has already set state 5, which MSG_XFERREADY
    // needs.
    PostToApplication(script_.closeWithoutScanning || last_ == 0 ? MSG_CLOSEDSREQ : MSG_XFERREADY);
    return true;
}

bool SyntheticTwainSource::PendingImageInfo(TW_IMAGEINFO& info)
{
    return next_ < last_ && ImageInfoOfPackedDib(script_.pictures[next_], info);
}

TW_UINT16 SyntheticTwainSource::TransferPending(TW_HANDLE& dib)
{
    if (next_ >= last_)
        return TWRC_FAILURE;
    // A cancelled picture does not advance next_; only the application's MSG_ENDXFER moves past
    // it.
    if (std::find(script_.cancelled.begin(), script_.cancelled.end(), next_) != script_.cancelled.end())
        return TWRC_CANCEL;
    const std::vector<uint8_t>& picture = script_.pictures[next_];
    dib = TwainAlloc(picture.size());
    if (!dib)
        return TWRC_FAILURE;
    std::memcpy(TwainLock(dib), picture.data(), picture.size());
    TwainUnlock(dib);
    ++transfers_;
    return TWRC_XFERDONE;
}

TW_INT32 SyntheticTwainSource::EndPending()
{
    if (next_ < last_)
        ++next_;
    const TW_INT32 left = static_cast<TW_INT32>(last_ - next_);
    // With countUnknown and 3 pictures, the first two calls answer -1 and the third 0.
    return script_.countUnknown && left > 0 ? -1 : left;
}

void SyntheticTwainSource::ResetPending()
{
    next_ = last_;
}

TW_INT16 SyntheticTwainSource::AcceptTransferCount(TW_INT16 wish)
{
    return wish == -1 && script_.transferCountInsteadOfAll > 0 ? script_.transferCountInsteadOfAll : wish;
}
