/*
 * Exercises the clipboard helpers against the Qt clipboard. The cases are reading text back as
 * UTF-8, a false result when there is no non-empty text, copying raw bytes under a named format to
 * and from a QIODevice, text cut at the first zero byte, and reads from a worker thread. The
 * fixture clears the clipboard before and after each test so that no content carries over.
 */
#include "drawing/ClipboardHelpers.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }
};

TEST_F(Clipboard, TextComesBackAsUtf8)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8("line 0,0 10,10 \xE4\xB8\xAD"));
    std::string text;
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, "line 0,0 10,10 \xE4\xB8\xAD");
}

TEST_F(Clipboard, NoTextGivesFalse)
{
    std::string text = "unchanged";
    EXPECT_FALSE(GetClipboardText(text));
    // setMimeData hands the object to the clipboard, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData("application/x-kesp-test", "bytes");
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_FALSE(GetClipboardText(text));
    QGuiApplication::clipboard()->setText("");
    EXPECT_FALSE(GetClipboardText(text));
    // None of the three failing reads touches the output string.
    EXPECT_EQ(text, "unchanged");
}

TEST_F(Clipboard, BytesRoundTripThroughAFormat)
{
    // The explicit length of 11 keeps the embedded zero byte and everything after it.
    const QByteArray bytes("\x01\x00\x02\xFFpayload", 11);
    QBuffer source;
    source.open(QIODevice::ReadWrite);
    source.write(bytes);
    SetClipboardFromFile("application/x-kesp-test", source);
    EXPECT_EQ(source.data(), bytes);  // the file keeps its bytes

    QBuffer target;
    target.open(QIODevice::ReadWrite);
    ASSERT_TRUE(GetClipboardToFile("application/x-kesp-test", target));
    EXPECT_EQ(target.data(), bytes);
    // After the copy, the target is rewound to its start.
    EXPECT_EQ(target.pos(), 0);
    EXPECT_FALSE(GetClipboardToFile("application/x-other", target));
}

TEST_F(Clipboard, TextEndsAtTheFirstZeroByte)
{
    QBuffer source;
    source.open(QIODevice::ReadWrite);
    source.write(QByteArray("ab\0cd", 5));
    SetClipboardFromFile(kClipboardTextFormat, source);
    std::string text;
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, "ab");
}

TEST_F(Clipboard, OtherThreadsAreServedOnTheGuiThread)
{
    QGuiApplication::clipboard()->setText("from the GUI thread");
    std::atomic<bool> done = false;
    std::string text;
    bool ok = false;
    std::thread worker([&] {
        ok = GetClipboardText(text);
        done = true;
    });
    // Processes events in 10 ms slices while the worker runs, so the GUI thread can answer its
    // clipboard request before the join.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "from the GUI thread");
}

}  // namespace
