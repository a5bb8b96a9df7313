/*
 * Exercises the preview control. Its buffer is created from a size, from the window or from a BMP
 * file, drawn through BeginDraw and EndDraw, and stretched over the client area when painted,
 * unless a paint callback takes its place. Presses, moves, releases, wheel turns and double-clicks
 * go to callbacks that share one CallLog through their contexts. While a button is held, the
 * pointer hides or shows a drag cursor. Controls in active-frame mode share one static active
 * control, which carries a red frame and changes on left presses.
 */
#include "ControlsTestSupport.h"
#include "common/ScratchDir.h"
#include "controls/CPreviewCtrl.h"
#include "platform/Messages.h"

#include <QCursor>
#include <QFile>
#include <gtest/gtest.h>

namespace {
struct CallLog {
    // Counters for each callback kind, plus the last button, position and wheel delta seen by any
    // of them.
    int downs = 0, ups = 0, moves = 0, wheels = 0, doubles = 0, paints = 0;
    int button = -1, x = -1, y = -1, delta = 0;
    void* context = nullptr;
};

void OnDown(void* context, CPreviewCtrl*, int button, int x, int y)
{
    auto* log = static_cast<CallLog*>(context);
    ++log->downs;
    log->button = button;
    log->x = x;
    log->y = y;
}
void OnUp(void* context, CPreviewCtrl*, int button, int, int)
{
    ++static_cast<CallLog*>(context)->ups;
    // The released button overwrites the one recorded at the press.
    static_cast<CallLog*>(context)->button = button;
}
void OnMove(void* context, CPreviewCtrl*, int x, int y)
{
    auto* log = static_cast<CallLog*>(context);
    ++log->moves;
    log->x = x;
    log->y = y;
}
void OnWheel(void* context, CPreviewCtrl*, int delta, int x, int y)
{
    auto* log = static_cast<CallLog*>(context);
    ++log->wheels;
    log->delta = delta;
    log->x = x;
    log->y = y;
}
void OnDouble(void* context, CPreviewCtrl*, int, int, int)
{
    ++static_cast<CallLog*>(context)->doubles;
}
void OnPaint(void* context, CPreviewCtrl*, QPainter* dc)
{
    ++static_cast<CallLog*>(context)->paints;
    // Only a 10 × 10 corner is painted, so the rest shows what the control leaves when the buffer
    // is not drawn.
    dc->fillRect(0, 0, 10, 10, Qt::blue);
}
}  // namespace

TEST(PreviewCtrl, BufferIsStretchedOverTheClientArea)
{
    CPreviewCtrl preview;
    preview.resize(204, 204);  // a client area of 200 x 200 inside the edge
    ASSERT_NE(preview.CreateBuffer(100, 50, 24), 0);
    EXPECT_EQ(preview.GetBufferRect(), QRect(0, 0, 100, 50));
    QPainter* dc = preview.BeginDraw();
    ASSERT_NE(dc, nullptr);
    // The 100 × 50 buffer is red in its left half and green in its right half.
    dc->fillRect(0, 0, 50, 50, Qt::red);
    dc->fillRect(50, 0, 50, 50, Qt::green);
    preview.EndDraw();

    EXPECT_EQ(preview.GetClientSize(), QRect(0, 0, 200, 200));
    const QImage shown = RenderedClient(&preview);
    // The buffer is scaled 2× across and 4× down. Client x 95 is buffer x 47 (red), x 105 is
    // buffer x 52 (green), and (5, 195) lies in the red bottom-left.
    EXPECT_EQ(shown.pixelColor(5, 195), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(95, 5), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(105, 100), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(199, 199), QColor(Qt::green));
}

TEST(PreviewCtrl, BuffersAreMadeFromTheWindowSizeOrAResourceAndFailWithout)
{
    CPreviewCtrl preview;
    preview.resize(84, 64);
    // The 84 × 64 window gives an 80 × 60 buffer, its client size inside the edge.
    ASSERT_NE(preview.CreateBufferForWindow(24), 0);
    EXPECT_EQ(preview.GetBufferRect(), QRect(0, 0, 80, 60));
    // A zero width fails and returns 0.
    EXPECT_EQ(preview.CreateBuffer(0, 10, 24), 0);
    EXPECT_EQ(preview.GetBufferRect(), QRect(0, 0, 80, 60)) << "a failed creation keeps the old buffer";

    preview.FillBuffer(MakeColorRef(10, 20, 30));
    EXPECT_EQ(preview.Buffer().GetBitmap().pixelColor(40, 30), QColor(10, 20, 30));

    ScratchDir scratch;
    const QString bmp = QString::fromStdString(scratch.File("picture.bmp"));
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    // LoadBufferResource takes a file path and returns nonzero for a BMP, sizing the buffer to the
    // picture's 7 × 5.
    EXPECT_NE(preview.LoadBufferResource(bmp), 0);
    EXPECT_EQ(preview.GetBufferRect(), QRect(0, 0, 7, 5));

    const QString notBmp = QString::fromStdString(scratch.File("picture.png"));
    ASSERT_TRUE(picture.save(notBmp, "PNG"));
    // A PNG and a missing file both return 0 and keep the 7 × 5 buffer.
    EXPECT_EQ(preview.LoadBufferResource(notBmp), 0);
    EXPECT_EQ(preview.LoadBufferResource(QString::fromStdString(scratch.File("missing.bmp"))), 0);
    EXPECT_EQ(preview.GetBufferRect(), QRect(0, 0, 7, 5));
}

TEST(PreviewCtrl, HatchedFillKeepsAWhiteGround)
{
    CPreviewCtrl preview;
    preview.resize(44, 44);
    preview.CreateBuffer(40, 40, 24);
    // Every pixel ends up either red or white, with white the majority, so the hatch lies over a
    // white ground.
    preview.FillBufferHatched(4, MakeColorRef(255, 0, 0));  // cross
    const QImage& buffer = preview.Buffer().GetBitmap();
    int red = 0, white = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            red += buffer.pixelColor(x, y) == QColor(Qt::red);
            white += buffer.pixelColor(x, y) == QColor(Qt::white);
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(white, red);
    EXPECT_EQ(red + white, 40 * 40);
}

TEST(PreviewCtrl, PaintCallbackReplacesTheBuffer)
{
    CPreviewCtrl preview;
    preview.resize(50, 50);
    preview.CreateBuffer(50, 50, 24);
    preview.FillBuffer(MakeColorRef(0, 255, 0));
    CallLog log;
    preview.paintContext = &log;
    preview.paintCallback = OnPaint;
    // Rendering once runs the paint callback exactly once.
    const QImage shown = RenderedClient(&preview);
    EXPECT_EQ(log.paints, 1);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(30, 30), QColor(Qt::magenta)) << "the buffer is not drawn";
}

TEST(PreviewCtrl, MouseActionsReachTheCallbacksWithButtonNumbersAndPositions)
{
    CPreviewCtrl preview;
    preview.resize(100, 100);
    CallLog log;
    preview.buttonDownContext = preview.buttonUpContext = preview.moveContext = preview.wheelContext = &log;
    preview.buttonDownCallback = OnDown;
    preview.buttonUpCallback = OnUp;
    preview.moveCallback = OnMove;
    preview.wheelCallback = OnWheel;

    Press(&preview, AtClient(&preview, 12, 34), Qt::RightButton);
    EXPECT_EQ(log.downs, 1);
    // Buttons arrive as PreviewButton numbers, and the position matches the client point pressed.
    EXPECT_EQ(log.button, PreviewButton::kRight);
    EXPECT_EQ(QPoint(log.x, log.y), QPoint(12, 34));
    EXPECT_TRUE(preview.IsButtonHeld());
    EXPECT_EQ(preview.cursor().shape(), Qt::BlankCursor) << "no drag cursor is loaded: the pointer hides";

    MoveHeld(&preview, AtClient(&preview, 20, 40), Qt::RightButton);
    EXPECT_EQ(log.moves, 1);
    EXPECT_EQ(QPoint(log.x, log.y), QPoint(20, 40));

    // The release uses the middle button: the up callback reports that button, the hold ends and
    // the blank cursor goes away.
    Release(&preview, QPoint(20, 40), Qt::MiddleButton);
    EXPECT_EQ(log.ups, 1);
    EXPECT_EQ(log.button, PreviewButton::kMiddle);
    EXPECT_FALSE(preview.IsButtonHeld());
    EXPECT_NE(preview.cursor().shape(), Qt::BlankCursor);

    SendWheel(&preview, QPoint(5, 6), -120);
    EXPECT_EQ(log.wheels, 1);
    EXPECT_EQ(log.delta, -120);
    EXPECT_EQ(QPoint(log.x, log.y), preview.mapToGlobal(QPoint(5, 6))) << "the wheel reports screen coordinates";
    SendWheel(&preview, QPoint(5, 6), 120);
    EXPECT_EQ(log.delta, 120);
}

TEST(PreviewCtrl, WithoutAButtonUpCallbackTheButtonStaysHeld)
{
    CPreviewCtrl preview;
    preview.resize(50, 50);
    CallLog log;
    preview.buttonDownContext = &log;
    preview.buttonDownCallback = OnDown;
    QCursor cross(Qt::CrossCursor);
    QCursor* dragCursor = &cross;
    // dragCursor is given the address of a QCursor pointer, so the control reaches the cursor
    // through two levels.
    preview.dragCursor = &dragCursor;
    Press(&preview, QPoint(3, 3));
    Release(&preview, QPoint(3, 3));
    EXPECT_TRUE(preview.IsButtonHeld());
    EXPECT_EQ(preview.cursor().shape(), Qt::CrossCursor);
}

TEST(PreviewCtrl, LeftDoubleClickWithoutCallbackTellsTheParent)
{
    RecordingParent parent;
    auto* preview = new CPreviewCtrl(&parent);
    preview->resize(50, 50);
    // A right double-click delivers nothing. Only the left one sends WM_CAD_PREVIEW_DBLCLK with
    // zero parameters to the parent.
    SendMouse(preview, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(parent.received.empty());
    SendMouse(preview, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(parent.received.size(), 1u);
    EXPECT_EQ(parent.received[0].msg, WM_CAD_PREVIEW_DBLCLK);
    EXPECT_EQ(parent.received[0].wParam, 0u);
    EXPECT_EQ(parent.received[0].lParam, 0);

    CallLog log;
    preview->doubleClickContext = &log;
    preview->doubleClickCallback = OnDouble;
    SendMouse(preview, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(log.doubles, 1);
    EXPECT_EQ(parent.received.size(), 1u) << "a double-click callback takes the place of the message";
}

TEST(PreviewCtrl, RedFrameFollowsTheLastLeftClickInTheGroup)
{
    const QColor frame(200, 50, 50);
    // Held in unique_ptrs so the second control can be destroyed partway through, to check that
    // ActiveControl is cleared.
    auto first = std::make_unique<CPreviewCtrl>();
    auto second = std::make_unique<CPreviewCtrl>();
    CPreviewCtrl outside;  // not in active-frame mode
    for (CPreviewCtrl* preview : {first.get(), second.get(), &outside}) {
        preview->resize(44, 34);
        preview->CreateBuffer(40, 30, 24);
        preview->FillBuffer(MakeColorRef(255, 255, 255));
    }
    first->activeFrameMode = second->activeFrameMode = true;
    // ActiveControl is static, so this expects no active-frame control left over from earlier
    // tests.
    EXPECT_EQ(CPreviewCtrl::ActiveControl(), nullptr);

    Press(first.get(), QPoint(10, 10));
    EXPECT_EQ(CPreviewCtrl::ActiveControl(), first.get());
    QImage shown = RenderedClient(first.get());
    // The frame is three pixels wide, at insets 1 to 3 from the client edge; insets 0 and 4 stay
    // white.
    for (int inset : {1, 2, 3}) {
        EXPECT_EQ(shown.pixelColor(inset, 15), frame);
        // The outlines run from corner to corner of the client rectangle less the inset, whose right
        // and bottom edges lie one pixel further out than its left and top.
        EXPECT_EQ(shown.pixelColor(40 - inset, 15), frame);
        EXPECT_EQ(shown.pixelColor(20, inset), frame);
        EXPECT_EQ(shown.pixelColor(20, 30 - inset), frame);
    }
    EXPECT_EQ(shown.pixelColor(0, 15), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(4, 15), QColor(Qt::white));
    EXPECT_EQ(RenderedClient(second.get()).pixelColor(1, 15), QColor(Qt::white));

    Press(second.get(), QPoint(10, 10), Qt::RightButton);
    EXPECT_EQ(CPreviewCtrl::ActiveControl(), first.get()) << "only the left button moves the frame";
    Press(second.get(), QPoint(10, 10));
    EXPECT_EQ(CPreviewCtrl::ActiveControl(), second.get());
    EXPECT_EQ(RenderedClient(first.get()).pixelColor(1, 15), QColor(Qt::white));
    EXPECT_EQ(RenderedClient(second.get()).pixelColor(1, 15), frame);

    // A press on a control outside active-frame mode leaves the active control unchanged.
    Press(&outside, QPoint(10, 10));
    EXPECT_EQ(CPreviewCtrl::ActiveControl(), second.get());
    second.reset();
    EXPECT_EQ(CPreviewCtrl::ActiveControl(), nullptr) << "a destroyed control leaves the group without a frame";
}
