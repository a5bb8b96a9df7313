// The main frame's scanner part: the application side of the TWAIN session. It starts the scanner
// thread that opens the data source manager, answers the selscanner and acquire requests
// (WM_CAD_SCANNER), sees the frame's messages first so that the source's events arrive, accepts every
// image the source offers, and makes each one the drawing's background as one undo step.
//
// Threads: constructed, driven and destroyed on the UI thread; only TwainThreadProc runs on the
// scanner thread, which is joined before the session goes (see EndScannerThread).
#pragma once

#include "raster/TwainSession.h"

#include <cstdint>
#include <thread>

class CommandEngine;

class MainFrameScanner : public TwainSession {
public:
    // The frame window is the session's parent window: the source posts its events there.
    MainFrameScanner(CommandEngine& engine, MessageTarget& frameWindow);
    ~MainFrameScanner() override;

    void StartScannerThread();
    void EndScannerThread();
    // WM_CAD_SCANNER: 0 shows the source selection, 1 acquires; 0.
    intptr_t OnScanner(uintptr_t request);
    // The frame's message filtering: true when the message was the source's and is consumed.
    bool PreTranslateMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);

    // Every pending image is transferred.
    int ShouldTransfer(const TW_IMAGEINFO& info) override;
    // The image becomes the background raster, 8-bit grey, one drawing unit per pixel, with undo.
    void ImageReceived(TW_HANDLE dib, const TW_IMAGEINFO& info) override;

private:
    // True when the manager knows at least one source.
    bool AnySource();

    CommandEngine& engine_;
    std::thread scannerThread_;
};

// Installs the frame's scanner hooks (start, end, requests and message filtering) that make and drive
// one MainFrameScanner per frame.
void InstallScannerBridge();
