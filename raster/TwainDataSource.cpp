/*
 * Keeps the TWAIN protocol state for one source. Open moves it to state 4, and Handle sends each
 * triplet to the event, user-interface, capability, pending-transfer or image branch, where most
 * branches check the state before calling the subclass's hooks and moving it on. The state is
 * atomic because a source's own thread may call PostToApplication, which only turns 5 into 6.
 * Events reach the application as posted messages carrying the identity's Id, which HandleEvent
 * matches to hand back the TWAIN message.
 */
#include "raster/TwainDataSource.h"

#include "platform/MessageTarget.h"
#include "platform/Messages.h"

TwainDataSource::TwainDataSource(const char* manufacturer, const char* family, const char* productName)
{
    identity_.Version.MajorNum = 1;
    identity_.Version.Language = TWLG_USA;
    identity_.Version.Country = TWCY_USA;
    CopyTwainString(identity_.Version.Info, "1.0");
    identity_.ProtocolMajor = 1;
    identity_.ProtocolMinor = 9;
    identity_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyTwainString(identity_.Manufacturer, manufacturer);
    CopyTwainString(identity_.ProductFamily, family);
    CopyTwainString(identity_.ProductName, productName);
}

bool TwainDataSource::Open(MessageTarget* application)
{
    if (IsOpen() || !OnOpen())
        return false;
    application_ = application;
    // Each open starts with the count at -1 (all images), whatever an earlier session negotiated.
    transferCount_ = -1;
    state_ = 4;
    return true;
}

void TwainDataSource::Close()
{
    // Closing from state 5, 6 or 7 first drops the pending images and disables the source, so a
    // session closed mid-transfer still ends the subclass's acquisition.
    if (state_ >= 5) {
        ResetPending();
        OnDisable();
    }
    if (IsOpen())
        OnClose();
    state_ = 3;
}

void TwainDataSource::PostToApplication(TW_UINT16 twainMessage)
{
    if (twainMessage == MSG_XFERREADY) {
        int enabled = 5;
        // Compare-and-swap makes the 5 to 6 step one indivisible move against Handle's own state
        // changes. Messages other than MSG_XFERREADY are posted in any state.
        if (!state_.compare_exchange_strong(enabled, 6))
            return;  // disabled meanwhile, or already ready
    }
    if (application_)
        application_->Post(WM_TWAIN_SOURCE_EVENT, twainMessage, static_cast<intptr_t>(identity_.Id));
}

TW_UINT16 TwainDataSource::Fail(TW_UINT16 code, TW_UINT16& condition, TW_UINT16 value) const
{
    condition = value;
    return code;
}

TW_UINT16 TwainDataSource::Handle(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, TW_UINT16& condition)
{
    condition = TWCC_SUCCESS;
    if (!IsOpen())
        return Fail(TWRC_FAILURE, condition, TWCC_SEQERROR);
    // Events are handled before the null check on data because HandleEvent answers a null event
    // itself, with TWRC_NOTDSEVENT.
    if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT)
        return HandleEvent(static_cast<TW_EVENT*>(data));
    if (!data)
        return Fail(TWRC_FAILURE, condition, TWCC_BADVALUE);
    if (dg == DG_CONTROL && dat == DAT_USERINTERFACE)
        return HandleUserInterface(msg, static_cast<TW_USERINTERFACE*>(data), condition);
    if (dg == DG_CONTROL && dat == DAT_CAPABILITY)
        return HandleCapability(msg, static_cast<TW_CAPABILITY*>(data), condition);
    if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS)
        return HandlePendingTransfers(msg, static_cast<TW_PENDINGXFERS*>(data), condition);
    if (dg == DG_IMAGE && dat == DAT_IMAGEINFO && msg == MSG_GET) {
        if (state_ != 6)
            return Fail(TWRC_FAILURE, condition, TWCC_SEQERROR);
        return PendingImageInfo(*static_cast<TW_IMAGEINFO*>(data)) ? TWRC_SUCCESS
                                                                    : Fail(TWRC_FAILURE, condition, TWCC_OPERATIONERROR);
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET) {
        if (state_ != 6)
            return Fail(TWRC_FAILURE, condition, TWCC_SEQERROR);
        TW_HANDLE dib = nullptr;
        const TW_UINT16 code = TransferPending(dib);
        // Only a completed transfer hands out the block and moves to 7. A cancel stays at 6 so the
        // application can end or reset that image, and any failure is reported as low memory.
        if (code == TWRC_XFERDONE) {
            *static_cast<TW_HANDLE*>(data) = dib;
            state_ = 7;
        } else if (code == TWRC_FAILURE) {
            condition = TWCC_LOWMEMORY;
        }
        return code;
    }
    return Fail(TWRC_FAILURE, condition, TWCC_BADPROTOCOL);
}

TW_UINT16 TwainDataSource::HandleEvent(TW_EVENT* event)
{
    if (!event)
        return TWRC_NOTDSEVENT;
    // Cleared first so that an event not meant for this source carries no message back.
    event->TWMessage = MSG_NULL;
    const auto* message = static_cast<const TwainMessage*>(event->pEvent);
    if (!message || message->message != WM_TWAIN_SOURCE_EVENT || message->lParam != static_cast<intptr_t>(identity_.Id))
        return TWRC_NOTDSEVENT;
    event->TWMessage = static_cast<TW_UINT16>(message->wParam);
    return TWRC_DSEVENT;
}

TW_UINT16 TwainDataSource::HandleUserInterface(TW_UINT16 msg, TW_USERINTERFACE* ui, TW_UINT16& condition)
{
    if (msg == MSG_ENABLEDS) {
        if (state_ != 4)
            return Fail(TWRC_FAILURE, condition, TWCC_SEQERROR);
        // State 5 is set before OnEnable so that a source posting MSG_XFERREADY from within
        // OnEnable already finds the state it needs; a refusal returns to 4.
        state_ = 5;
        if (!OnEnable(ui->ShowUI != 0)) {
            state_ = 4;
            return Fail(TWRC_FAILURE, condition, TWCC_OPERATIONERROR);
        }
        ui->ModalUI = 0;  // the source shows no window of its own that blocks the application
        return TWRC_SUCCESS;
    }
    if (msg == MSG_DISABLEDS) {
        if (state_ != 5)
            return Fail(TWRC_FAILURE, condition, TWCC_SEQERROR);
        OnDisable();
        state_ = 4;
        return TWRC_SUCCESS;
    }
    return Fail(TWRC_FAILURE, condition, TWCC_BADPROTOCOL);
}

TW_UINT16 TwainDataSource::HandleCapability(TW_UINT16 msg, TW_CAPABILITY* capability, TW_UINT16& condition)
{
    if (capability->Cap != CAP_XFERCOUNT)
        return Fail(TWRC_FAILURE, condition, TWCC_BADCAP);
    if (msg == MSG_GET) {
        capability->ConType = TWON_ONEVALUE;
        capability->hContainer = TwainAlloc(kOneValueBytes);
        if (!capability->hContainer)
            return Fail(TWRC_FAILURE, condition, TWCC_LOWMEMORY);
        WriteOneValue(TwainLock(capability->hContainer),
                      TW_ONEVALUE{TWTY_INT16, static_cast<TW_UINT32>(static_cast<TW_UINT16>(transferCount_))});
        TwainUnlock(capability->hContainer);
        return TWRC_SUCCESS;
    }
    if (msg == MSG_SET) {
        if (state_ != 4)
            return Fail(TWRC_FAILURE, condition, TWCC_SEQERROR);
        if (capability->ConType != TWON_ONEVALUE || TwainSize(capability->hContainer) < kOneValueBytes)
            return Fail(TWRC_FAILURE, condition, TWCC_BADVALUE);
        const TW_ONEVALUE value = ReadOneValue(TwainLock(capability->hContainer));
        TwainUnlock(capability->hContainer);
        // The reverse of the GET encoding: an Item of 0xFFFF reads as -1. Zero and anything below
        // -1 are rejected.
        const auto wish = static_cast<TW_INT16>(static_cast<TW_UINT16>(value.Item));
        if (wish == 0 || wish < -1)
            return Fail(TWRC_FAILURE, condition, TWCC_BADVALUE);
        transferCount_ = AcceptTransferCount(wish);
        // When the source substitutes a value, say 2 for -1, that value is stored, and
        // TWRC_CHECKSTATUS tells the application to read it back.
        return transferCount_ == wish ? TWRC_SUCCESS : TWRC_CHECKSTATUS;
    }
    return Fail(TWRC_FAILURE, condition, TWCC_BADPROTOCOL);
}

TW_UINT16 TwainDataSource::HandlePendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS* pending, TW_UINT16& condition)
{
    if (state_ != 6 && state_ != 7)
        return Fail(TWRC_FAILURE, condition, TWCC_SEQERROR);
    if (msg == MSG_ENDXFER) {
        const TW_INT32 left = EndPending();
        // An unknown count (-1) is answered as 0xFFFF. With none left the source returns to state
        // 5, enabled but with nothing pending.
        pending->Count = static_cast<TW_UINT16>(left < 0 ? 0xFFFF : left);
        state_ = left == 0 ? 5 : 6;  // with images left the application goes on transferring
        return TWRC_SUCCESS;
    }
    if (msg == MSG_RESET) {
        ResetPending();
        pending->Count = 0;
        state_ = 5;
        return TWRC_SUCCESS;
    }
    return Fail(TWRC_FAILURE, condition, TWCC_BADPROTOCOL);
}
