// A TWAIN source without a device: it "scans" pictures it was given, so that the whole TWAIN session
// can run in tests and without a scanner. What a user would do in a real source's dialog is set by
// its script: cancel a transfer, close the dialog instead of scanning, or choose a transfer count.
#pragma once

#include "raster/TwainDataSource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SyntheticTwainSource : public TwainDataSource {
public:
    struct Script {
        // The pictures as packed DIBs, in the order they are scanned.
        std::vector<std::vector<uint8_t>> pictures;
        // Indices of pictures whose transfer the user cancels.
        std::vector<size_t> cancelled;
        // The user closes the source's dialog at once: a close request, no transfer.
        bool closeWithoutScanning = false;
        // The pending count is not known (-1) until the last picture.
        bool countUnknown = false;
        // The transfer count the source takes instead of "all" (0: takes what it is asked).
        int16_t transferCountInsteadOfAll = 0;
        // The source cannot be enabled (its device is gone).
        bool refuseEnable = false;
    };

    explicit SyntheticTwainSource(const char* productName, Script script);

    // What happened, for the tests.
    int EnableCount() const { return enableCount_; }
    int Transferred() const { return transfers_; }

protected:
    bool OnEnable(bool showUI) override;
    bool PendingImageInfo(TW_IMAGEINFO& info) override;
    TW_UINT16 TransferPending(TW_HANDLE& dib) override;
    TW_INT32 EndPending() override;
    void ResetPending() override;
    TW_INT16 AcceptTransferCount(TW_INT16 wish) override;

private:
    Script script_;
    size_t next_ = 0;  // the pending picture
    size_t last_ = 0;  // one past the last picture of this acquisition
    int enableCount_ = 0;
    int transfers_ = 0;
};

// Fills a TW_IMAGEINFO from a packed DIB's header; false when the bytes are no DIB header.
bool ImageInfoOfPackedDib(const std::vector<uint8_t>& dib, TW_IMAGEINFO& info);
