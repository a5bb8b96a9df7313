// The application side of a TWAIN session: it loads the data source manager, opens it for the main
// window, knows one source (the default or the one the user picked), opens and enables it, takes the
// window messages that belong to it and transfers the scanned images in native (packed DIB) form.
//
// Threads: TwainThreadProc (the manager's start-up and the default source) runs on the scanner
// thread; everything else on the UI thread: selection and acquisition from the frame's scanner
// requests, ProcessMessage from the frame's message filtering, and the transfers with
// ImageReceived inside it. `ready` is the only member both touch: written once by the scanner thread
// with release ordering after its work, read with acquire ordering.
#pragma once

#include "raster/TwainTypes.h"

#include <atomic>
#include <cstdint>

class TwainSession {
public:
    // What ShouldTransfer answers for an image.
    enum TransferChoice : int { kTransfer = 0, kSkip = 1, kDropAll = 2 };

    explicit TwainSession(MessageTarget* window = nullptr);
    // Runs Shutdown.
    virtual ~TwainSession();
    TwainSession(const TwainSession&) = delete;
    TwainSession& operator=(const TwainSession&) = delete;

    virtual void InitIdentity();
    // Shows the manager's list of sources; whether a source is known afterwards.
    virtual bool SelectSource();
    // Opens the given source (null: the known or default one); whether the source is open.
    virtual bool OpenSource(const TW_IDENTITY* identity = nullptr);
    virtual int ShouldTransfer(const TW_IMAGEINFO& info);
    // One transferred image; the session frees the block when this returns.
    virtual void ImageReceived(TW_HANDLE dib, const TW_IMAGEINFO& info) = 0;
    virtual bool DisableSource();
    virtual bool CloseAfterTransfer();

    void Init(MessageTarget* window);
    bool OpenManager(MessageTarget* window);
    bool IsReady() const;
    // True when the message belonged to the source and was consumed.
    bool ProcessMessage(const TwainMessage& message);
    // True when the source is enabled and scanning; -1 for as many images as the source offers.
    bool Acquire(int32_t count);
    void CloseSource();
    void CloseManager();
    void Shutdown();

    bool IsManagerLoaded() const { return module_ != nullptr && dsmEntry_ != nullptr; }
    bool IsManagerOpen() const { return IsManagerLoaded() && managerOpen_; }
    bool IsSourceOpen() const { return IsManagerOpen() && sourceOpen_; }
    bool IsSourceEnabled() const { return sourceEnabled_; }
    bool HasSource() const { return hasSource_; }
    TW_UINT16 LastResult() const { return lastResult_; }
    const TW_STATUS& Status() const { return status_; }
    const TW_IDENTITY& SourceIdentity() const { return sourceIdentity_; }
    const TW_IDENTITY& AppIdentity() const { return appIdentity_; }
    int32_t TransferCount() const { return transferCount_; }
    bool ModalUI() const { return modalUI_; }

    // Set by the frame before the start-up runs.
    MessageTarget* parentWindow = nullptr;

protected:
    void GetDefaultSource();
    bool GetCapability(TW_CAPABILITY& capability, TW_UINT16 cap, TW_UINT16 containerType);
    bool GetOneValue(TW_UINT16 cap, TW_UINT32& value);
    bool SetOneValue(TW_UINT16 cap, uint16_t value, bool isSigned);
    bool SetCapability(TW_CAPABILITY& capability);
    bool SetTransferCount(int32_t count);
    bool EnableSource(bool showUI);
    void HandleEvent(const TW_EVENT& event);
    bool GetImageInfo(TW_IMAGEINFO& info);
    void TransferImages();
    bool TransferNative(const TW_IMAGEINFO& info);
    bool EndTransfer();
    void ResetTransfers();
    bool CallManager(TW_IDENTITY* destination, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 CallRaw(TW_IDENTITY* destination, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

private:
    friend int TwainThreadProc(TwainSession* session);

    std::atomic<bool> ready_{false};
    bool shutDown_ = false;
    // Stands for the loaded manager library; null when not loaded.
    const void* module_ = nullptr;
    DSMENTRYPROC dsmEntry_ = nullptr;
    TW_IDENTITY appIdentity_;
    TW_IDENTITY sourceIdentity_;
    TW_STATUS status_;
    TW_UINT16 lastResult_ = TWRC_SUCCESS;
    bool hasSource_ = false;
    bool managerOpen_ = false;
    bool sourceOpen_ = false;
    bool sourceEnabled_ = false;
    bool modalUI_ = true;
    int32_t transferCount_ = -1;
};

// The scanner thread's routine: opens the manager for the session's parent window and looks up the
// default source, then marks the session ready. Returns 0.
int TwainThreadProc(TwainSession* session);
