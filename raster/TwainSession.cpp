/*
 * Drives the application side of TWAIN through CallManager, which keeps each return code in
 * lastResult_ and, when a call does not succeed, fetches its condition into status_. The protocol
 * states are climbed in order: OpenManager opens the manager, OpenSource and EnableSource bring up
 * the source, and ProcessMessage passes window messages to it. A MSG_XFERREADY event runs
 * TransferImages, which hands native images to ImageReceived until none are pending. CloseSource,
 * CloseManager and Shutdown walk back down, each closing the level below first.
 */
#include "raster/TwainSession.h"

#include "raster/TwainManager.h"

#include <QCoreApplication>

#include <cstring>
#include <exception>

namespace {

// Stands for the module handle of the loaded manager: the manager is part of the program here.
constexpr char kManagerModule[] = "kesp-twain-manager";

} // namespace

TwainSession::TwainSession(MessageTarget* window)
{
    Init(window);
}

TwainSession::~TwainSession()
{
    Shutdown();
}

void TwainSession::Init(MessageTarget* window)
{
    shutDown_ = false;
    module_ = nullptr;
    dsmEntry_ = nullptr;
    hasSource_ = false;
    managerOpen_ = false;
    sourceOpen_ = false;
    sourceEnabled_ = false;
    modalUI_ = true;
    transferCount_ = -1;
    // Without a window, opening waits for OpenManager, as TwainThreadProc calls it once the frame
    // has set parentWindow.
    if (window)
        OpenManager(window);
}

void TwainSession::InitIdentity()
{
    appIdentity_ = TW_IDENTITY{};
    // The built-in manager writes the application's Id, 1, into this field at MSG_OPENDSM.
    appIdentity_.Id = 0;
    appIdentity_.Version.MajorNum = 1;
    appIdentity_.Version.MinorNum = 0;
    appIdentity_.Version.Language = TWLG_USA;
    appIdentity_.Version.Country = TWCY_USA;
    CopyTwainString(appIdentity_.Version.Info, "1.0");
    appIdentity_.ProtocolMajor = 1;
    appIdentity_.ProtocolMinor = 8;
    appIdentity_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyTwainString(appIdentity_.Manufacturer, "KALDE");
    CopyTwainString(appIdentity_.ProductFamily, "Generic");
    const QByteArray product = QCoreApplication::applicationName().toUtf8().left(32);
    CopyTwainString(appIdentity_.ProductName, product.constData());
}

bool TwainSession::OpenManager(MessageTarget* window)
{
    if (IsManagerLoaded())
        return true;
    appIdentity_ = TW_IDENTITY{};
    if (!window)
        return false;
    parentWindow = window;
    dsmEntry_ = LoadTwainManager();
    // module_ only marks the manager as loaded: no library is loaded, and the name just makes it
    // non-null.
    module_ = dsmEntry_ ? kManagerModule : nullptr;
    if (!IsManagerLoaded())
        return false;
    InitIdentity();
    // The result reports loading only: a refused MSG_OPENDSM leaves managerOpen_ false, yet true
    // is still returned.
    managerOpen_ = CallManager(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parentWindow);
    return true;
}

int TwainThreadProc(TwainSession* session)
{
    // Set true only after the default-source lookup, with release ordering, so a thread that sees
    // IsReady true also sees hasSource_ and sourceIdentity_ as written here.
    session->ready_.store(false, std::memory_order_release);
    session->OpenManager(session->parentWindow);
    if (session->IsManagerLoaded()) {
        session->GetDefaultSource();
        session->ready_.store(true, std::memory_order_release);
    }
    return 0;
}

bool TwainSession::IsReady() const
{
    return ready_.load(std::memory_order_acquire) && IsManagerLoaded();
}

bool TwainSession::CallManager(TW_IDENTITY* destination, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (!IsManagerLoaded()) {
        lastResult_ = TWRC_FAILURE;
        return false;
    }
    lastResult_ = dsmEntry_(&appIdentity_, destination, dg, dat, msg, data);
    if (lastResult_ != TWRC_SUCCESS)
        dsmEntry_(&appIdentity_, destination, DG_CONTROL, DAT_STATUS, MSG_GET, &status_);
    return lastResult_ == TWRC_SUCCESS;
}

TW_UINT16 TwainSession::CallRaw(TW_IDENTITY* destination, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    // Checks only the entry point and leaves lastResult_ alone, returning the raw code, since
    // TWRC_DSEVENT and TWRC_NOTDSEVENT are normal answers.
    if (!dsmEntry_)
        return TWRC_FAILURE;
    const TW_UINT16 code = dsmEntry_(&appIdentity_, destination, dg, dat, msg, data);
    if (code == TWRC_FAILURE && dat != DAT_EVENT)
        dsmEntry_(&appIdentity_, destination, DG_CONTROL, DAT_STATUS, MSG_GET, &status_);
    return code;
}

void TwainSession::GetDefaultSource()
{
    hasSource_ = CallManager(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &sourceIdentity_);
}

bool TwainSession::SelectSource()
{
    // Cleared, then refilled with the default source when none is known; either way the manager
    // preselects its default source, and on cancel the identity left here still opens that source
    // at MSG_OPENDS.
    sourceIdentity_ = TW_IDENTITY{};
    if (!hasSource_)
        GetDefaultSource();
    if (CallManager(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &sourceIdentity_))
        hasSource_ = true;
    return hasSource_;
}

bool TwainSession::OpenSource(const TW_IDENTITY* identity)
{
    if (identity)
        std::memcpy(&sourceIdentity_, identity, sizeof(TW_IDENTITY));
    if (IsManagerOpen()) {
        if (!hasSource_)
            GetDefaultSource();
        if (hasSource_)
            sourceOpen_ = CallManager(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceIdentity_);
    }
    return IsSourceOpen();
}

bool TwainSession::EnableSource(bool showUI)
{
    if (!IsSourceOpen() || sourceEnabled_)
        return false;
    TW_USERINTERFACE ui;
    ui.ShowUI = showUI ? 1 : 0;
    ui.hParent = parentWindow;
    if (CallManager(&sourceIdentity_, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui)) {
        sourceEnabled_ = true;
        // The source may set ModalUI during MSG_ENABLEDS; otherwise the struct's default of 0
        // stands.
        modalUI_ = ui.ModalUI != 0;
    } else {
        sourceEnabled_ = false;
        modalUI_ = true;
    }
    return sourceEnabled_;
}

bool TwainSession::DisableSource()
{
    if (!sourceEnabled_)
        return false;
    TW_USERINTERFACE ui;
    ui.hParent = parentWindow;
    // On failure the source stays marked enabled.
    if (!CallManager(&sourceIdentity_, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui))
        return false;
    sourceEnabled_ = false;
    return true;
}

void TwainSession::CloseSource()
{
    if (!IsSourceOpen())
        return;
    // Disabled first; sourceOpen_ is cleared whatever MSG_CLOSEDS returns.
    DisableSource();
    CallManager(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceIdentity_);
    sourceOpen_ = false;
}

void TwainSession::CloseManager()
{
    if (!IsManagerOpen())
        return;
    CloseSource();
    CallManager(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parentWindow);
    managerOpen_ = false;
}

void TwainSession::Shutdown()
{
    // A second call, such as the destructor's after an explicit Shutdown, returns at once.
    if (shutDown_)
        return;
    try {
        if (IsManagerLoaded()) {
            CloseManager();
            module_ = nullptr;
            dsmEntry_ = nullptr;
            hasSource_ = false;
            managerOpen_ = false;
            sourceOpen_ = false;
            sourceEnabled_ = false;
            modalUI_ = true;
            transferCount_ = -1;
        }
    } catch (const std::exception&) {
        // The manager failed while closing: the session is ending anyway.
    }
    shutDown_ = true;
}

bool TwainSession::GetCapability(TW_CAPABILITY& capability, TW_UINT16 cap, TW_UINT16 containerType)
{
    if (!IsSourceOpen())
        return false;
    capability.Cap = cap;
    capability.ConType = containerType;
    // Null lets the source allocate the container, which the caller must then TwainFree.
    capability.hContainer = nullptr;
    return CallManager(&sourceIdentity_, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability);
}

bool TwainSession::GetOneValue(TW_UINT16 cap, TW_UINT32& value)
{
    TW_CAPABILITY capability;
    if (!GetCapability(capability, cap, TWON_DONTCARE16))
        return false;
    // Only a one-value container of at least 6 bytes is read; any container is still freed, and
    // unlocking or freeing null does nothing.
    const bool read = capability.ConType == TWON_ONEVALUE && TwainSize(capability.hContainer) >= kOneValueBytes;
    if (read)
        value = ReadOneValue(TwainLock(capability.hContainer)).Item;
    TwainUnlock(capability.hContainer);
    TwainFree(capability.hContainer);
    return read;
}

bool TwainSession::SetOneValue(TW_UINT16 cap, uint16_t value, bool isSigned)
{
    if (!IsSourceOpen())
        return false;
    TW_CAPABILITY capability;
    capability.Cap = cap;
    capability.ConType = TWON_ONEVALUE;
    capability.hContainer = TwainAlloc(kOneValueBytes);
    if (!capability.hContainer)
        return false;
    // The 16-bit value is widened to the 32-bit Item: -1 passed as 0xFFFF is stored as 65535 with
    // type TWTY_INT16.
    WriteOneValue(TwainLock(capability.hContainer), TW_ONEVALUE{isSigned ? TWTY_INT16 : TWTY_UINT16, value});
    TwainUnlock(capability.hContainer);
    const bool set = SetCapability(capability);
    TwainFree(capability.hContainer);
    return set;
}

bool TwainSession::SetCapability(TW_CAPABILITY& capability)
{
    return CallManager(&sourceIdentity_, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
}

bool TwainSession::SetTransferCount(int32_t count)
{
    // A count of -1 is sent as 0xFFFF.
    if (SetOneValue(CAP_XFERCOUNT, static_cast<uint16_t>(count), true)) {
        transferCount_ = count;
        return true;
    }
    // TWRC_CHECKSTATUS means the source kept a value other than the one asked, so its value is
    // read back, set again as unsigned and recorded through int16: 0xFFFF becomes -1, 5 stays 5.
    if (lastResult_ != TWRC_CHECKSTATUS)
        return false;
    TW_UINT32 chosen = 0;
    if (!GetOneValue(CAP_XFERCOUNT, chosen))
        return false;
    if (!SetOneValue(CAP_XFERCOUNT, static_cast<uint16_t>(chosen), false))
        return false;
    transferCount_ = static_cast<int16_t>(static_cast<uint16_t>(chosen));
    return true;
}

bool TwainSession::Acquire(int32_t count)
{
    if (!IsSourceOpen() && !OpenSource(nullptr))
        return false;
    SetTransferCount(count);
    if (EnableSource(true))
        return true;
    // A source that cannot be enabled is closed, so the next Acquire starts again from MSG_OPENDS.
    CloseSource();
    return false;
}

bool TwainSession::ProcessMessage(const TwainMessage& message)
{
    if (!sourceEnabled_)
        return false;
    TW_EVENT event;
    // pEvent is a non-const pointer, hence the local copy of the message.
    TwainMessage copy = message;
    event.pEvent = &copy;
    // Stays MSG_NULL unless the source reports an event, and HandleEvent ignores MSG_NULL.
    event.TWMessage = MSG_NULL;
    const TW_UINT16 code = CallRaw(&sourceIdentity_, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    HandleEvent(event);
    return code == TWRC_DSEVENT;
}

void TwainSession::HandleEvent(const TW_EVENT& event)
{
    if (event.TWMessage == MSG_XFERREADY)
        TransferImages();
    else if (event.TWMessage == MSG_CLOSEDSREQ && CloseAfterTransfer())
        CloseSource();
}

bool TwainSession::GetImageInfo(TW_IMAGEINFO& info)
{
    if (!sourceEnabled_)
        return false;
    return CallManager(&sourceIdentity_, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
}

void TwainSession::TransferImages()
{
    // Goes on while EndTransfer reports pending images; a Count of 0xFFFF (unknown) keeps it going
    // until the source reports 0.
    bool pending = true;
    while (pending) {
        TW_IMAGEINFO info;
        if (!GetImageInfo(info)) {
            // Without the image's description nothing can be transferred: end the transfers rather
            // than ask again without end.
            ResetTransfers();
            break;
        }
        switch (ShouldTransfer(info)) {
        case kTransfer:
            pending = TransferNative(info);
            break;
        case kSkip:
            pending = EndTransfer();
            break;
        default:  // kDropAll, and any answer the protocol does not know
            ResetTransfers();
            pending = false;
            break;
        }
    }
    if (CloseAfterTransfer())
        CloseSource();
}

bool TwainSession::TransferNative(const TW_IMAGEINFO& info)
{
    TW_HANDLE dib = nullptr;
    // Only TWRC_XFERDONE hands dib to ImageReceived, and the session frees it afterwards.
    CallManager(&sourceIdentity_, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
    // A failure drops every remaining image; any other code, such as TWRC_CANCEL, ends just this
    // transfer.
    switch (lastResult_) {
    case TWRC_XFERDONE:
        ImageReceived(dib, info);
        TwainFree(dib);
        return EndTransfer();
    case TWRC_FAILURE:
        ResetTransfers();
        return false;
    default:
        return EndTransfer();
    }
}

bool TwainSession::EndTransfer()
{
    TW_PENDINGXFERS pending;
    // Count 0 stops TransferImages; 2 or 0xFFFF keeps it going.
    return CallManager(&sourceIdentity_, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) && pending.Count != 0;
}

void TwainSession::ResetTransfers()
{
    TW_PENDINGXFERS pending;
    CallManager(&sourceIdentity_, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
}

int TwainSession::ShouldTransfer(const TW_IMAGEINFO&)
{
    return kTransfer;
}

bool TwainSession::CloseAfterTransfer()
{
    // With this default the source is disabled and closed after each batch and on the source's
    // close request.
    return true;
}
