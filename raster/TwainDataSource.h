// A data source behind our TWAIN manager: the protocol side (states 4 to 7, the triplets a source
// answers, the transfer count) is here; a kind of source supplies only its images.
//
// Threads: the manager calls Handle under its lock, on the thread of the application's call (the UI
// thread once the manager is open). A source that works on a thread of its own (a scanner reading a
// page) tells the application through PostToApplication, which only posts a message.
#pragma once

#include "raster/TwainTypes.h"

#include <atomic>
#include <string>

class TwainDataSource {
public:
    TwainDataSource(const char* manufacturer, const char* family, const char* productName);
    virtual ~TwainDataSource() = default;
    TwainDataSource(const TwainDataSource&) = delete;
    TwainDataSource& operator=(const TwainDataSource&) = delete;

    TW_IDENTITY& Identity() { return identity_; }
    const TW_IDENTITY& Identity() const { return identity_; }
    bool IsOpen() const { return state_ >= 4; }

    // The manager's open and close of the source (MSG_OPENDS, MSG_CLOSEDS); false when it cannot open.
    bool Open(MessageTarget* application);
    void Close();
    // A triplet addressed to the source; the return code, with the condition code of a failure.
    TW_UINT16 Handle(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, TW_UINT16& condition);

protected:
    // The device behind the source: opened and closed with the source.
    virtual bool OnOpen() { return true; }
    virtual void OnClose() {}
    // Starts acquiring; the source later posts MSG_XFERREADY when an image can be transferred, or
    // MSG_CLOSEDSREQ when the user closed its dialog. False when it cannot start.
    virtual bool OnEnable(bool showUI) = 0;
    virtual void OnDisable() {}
    // The image that is pending now; false when there is none.
    virtual bool PendingImageInfo(TW_IMAGEINFO& info) = 0;
    // Transfers the pending image as a packed DIB in a new block: TWRC_XFERDONE with the block,
    // TWRC_CANCEL when the user cancelled it, TWRC_FAILURE.
    virtual TW_UINT16 TransferPending(TW_HANDLE& dib) = 0;
    // Finishes the pending image; how many are still pending (-1: not known, 0: none).
    virtual TW_INT32 EndPending() = 0;
    // Drops every pending image.
    virtual void ResetPending() = 0;
    // The transfer count the source accepts for a wish (-1 all images). Returning another value
    // answers TWRC_CHECKSTATUS with that value set.
    virtual TW_INT16 AcceptTransferCount(TW_INT16 wish) { return wish; }

    // Posts the TWAIN message (MSG_XFERREADY, MSG_CLOSEDSREQ) to the application's window.
    void PostToApplication(TW_UINT16 twainMessage);
    TW_INT16 TransferCount() const { return transferCount_; }

private:
    TW_UINT16 Fail(TW_UINT16 code, TW_UINT16& condition, TW_UINT16 value) const;
    TW_UINT16 HandleUserInterface(TW_UINT16 msg, TW_USERINTERFACE* ui, TW_UINT16& condition);
    TW_UINT16 HandleCapability(TW_UINT16 msg, TW_CAPABILITY* capability, TW_UINT16& condition);
    TW_UINT16 HandlePendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS* pending, TW_UINT16& condition);
    TW_UINT16 HandleEvent(TW_EVENT* event);

    TW_IDENTITY identity_;
    // TWAIN state: 3 closed, 4 open, 5 enabled, 6 transfer ready, 7 transferring.
    std::atomic<int> state_{3};
    MessageTarget* application_ = nullptr;
    TW_INT16 transferCount_ = -1;
};
