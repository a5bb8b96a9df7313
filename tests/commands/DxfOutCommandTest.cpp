/*
 * Drives the dxfout command through a stubbed save dialog: the fixture's modal handler answers
 * each file chooser with `chosen_`, or cancels when it is empty, and records what the dialog
 * showed. One test exports a typed line and checks the dialog's settings, the messages and the
 * exact tail of the ENTITIES section. The other cancels, then makes four exports fail, checking
 * that each message names its cause and that a file already there is left as it was. A test sets
 * `chosen_` before entering dxfout.
 */
#include "CommandTestSupport.h"

#include "../common/FileSizeLimit.h"
#include "../common/ScratchDir.h"
#include "commands/FileChooserDialog.h"
#include "drawing/PathHelpers.h"
#include "engine/CommandDialog.h"
#include "platform/SafeFileWriter.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives "<missing>" when the file cannot be opened, so the before-and-after comparison also works
// where no file was ever written.
std::string ReadFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

// The save dialog answers with `chosen_` (empty: cancel) and records what it was shown.
class DxfOutCommand : public CommandTest {
protected:
    DxfOutCommand()
    {
        Frame().SetModalHandler([this](CommandDialog& dialog) -> int32_t {
            auto* chooser = dynamic_cast<FileChooserDialog*>(&dialog);
            // Any other dialog is cancelled and left out of `shown_`.
            if (!chooser)
                return IDCANCEL;
            // Recorded before answering, so a cancelled chooser is counted too.
            shown_.push_back({chooser->kind, chooser->defaultExtension, chooser->filter, chooser->fileName});
            if (chosen_.empty())
                return IDCANCEL;
            chooser->fileName = chosen_;
            return IDOK;
        });
    }

    ScratchDir scratch_;
    std::string chosen_;
    struct Shown {
        FileChooserDialog::Kind kind;
        std::string defaultExtension, filter, fileName;
    };
    std::vector<Shown> shown_;
};

TEST_F(DxfOutCommand, ExportsTheTypedLine)
{
    // "@5<90" is relative polar input: 5 units at 90 degrees from (3, 4) ends at (3, 9), the end
    // point expected in groups 11 and 21 below.
    Enter({"line", "3,4", "@5<90", ""});
    chosen_ = scratch_.File("line.dxf");
    // Only messages from after this mark are checked, so the line command's own output is left
    // out.
    const size_t mark = Frame().HistorySize();
    Enter({"dxfout"});
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].kind, FileChooserDialog::Kind::kSave);
    EXPECT_EQ(shown_[0].defaultExtension, ".dxf");
    EXPECT_EQ(shown_[0].filter, "DXF format(*.dxf)|*.dxf||");
    EXPECT_EQ(shown_[0].fileName, "");
    const std::vector<std::string> history = Frame().HistorySince(mark);
    EXPECT_TRUE(Contains(history, "Exporting the current drawing as dxf..."));
    EXPECT_TRUE(Contains(history, "Saved to " + chosen_));

    const std::string text = ReadFile(chosen_);
    // The 10 skips "ENTITIES" and its CRLF, so `entities` starts at the first entity's group 0.
    const std::string entities = text.substr(text.find("ENTITIES\r\n") + 10);
    // Finds layer 0 followed by colour group 62; the +2 skips the CRLF so the compared tail starts
    // at group 8 and runs to EOF.
    EXPECT_EQ(entities.substr(entities.find("\r\n8\r\n0\r\n62") + 2),
              "8\r\n0\r\n62\r\n256\r\n  10\r\n3.000000\r\n  20\r\n4.000000\r\n  11\r\n3.000000\r\n  21\r\n"
              "9.000000\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    EXPECT_EQ(entities.substr(0, 14), "  0\r\nLINE\r\n5\r\n");
    // The first and last matches are the same only when exactly one LINE was written.
    EXPECT_EQ(text.find("LINE\r\n5"), text.rfind("LINE\r\n5"));  // one line
}

TEST_F(DxfOutCommand, CancelAndFailuresSaveNothingAndSaySo)
{
    Enter({"line", "0,0", "10,0", ""});
    size_t mark = Frame().HistorySize();
    Enter({"dxfout"});  // cancelled
    std::vector<std::string> history = Frame().HistorySince(mark);
    EXPECT_TRUE(Contains(history, "Exporting the current drawing as dxf..."));
    for (const std::string& line : history)
        EXPECT_EQ(line.find("Saved to"), std::string::npos) << line;

    // Each failure names its cause as a failed save does.
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> prepare;  // makes the export to `path` fail
        std::string said;                                      // the failure before its cause
        const char* cause;
    };
    // Declared outside the cases so the first case's lambda can keep the limit alive during its
    // export; it is reset after each dxfout.
    std::unique_ptr<FileSizeLimit> limit;
    const Case cases[] = {
        {"full.dxf", [&limit](const std::string&) { limit = std::make_unique<FileSizeLimit>(100); },
         "Failed to write %; no file was saved.", "The disk is full: the file could not be written completely."},
        {"readonly.dxf",
         [](const std::string& path) {
             ASSERT_TRUE(SafeFileWriter::WriteFile(path, "old"));
             ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
         },
         "Cannot create %.", "The file or its folder is read-only."},
        {"missing/x.dxf", [](const std::string&) {}, "Cannot create %.", "The folder does not exist."},
        {"folder.dxf", [](const std::string& path) { ASSERT_TRUE(QDir().mkdir(QString::fromStdString(path))); },
         "Cannot create %.", "A folder or a device already has this name."},
    };
    for (const Case& c : cases) {
        chosen_ = scratch_.File(c.name);
        c.prepare(chosen_);
        // Read after `prepare`, so the read-only case compares "old" and the others compare
        // "<missing>".
        const std::string before = ReadFile(chosen_);
        mark = Frame().HistorySize();
        Enter({"dxfout"});
        limit.reset();
        history = Frame().HistorySince(mark);
        std::string said = c.said;
        // The % becomes the chosen path, e.g. "Cannot create <path>.", and the cause follows after
        // one space.
        said.replace(said.find('%'), 1, chosen_);
        EXPECT_TRUE(Contains(history, said + " " + c.cause)) << ::testing::PrintToString(history);
        EXPECT_EQ(ReadFile(chosen_), before) << c.name;  // what was there stays
        for (const std::string& line : history)
            EXPECT_EQ(line.find("Saved to"), std::string::npos) << line;
    }
}

}  // namespace
