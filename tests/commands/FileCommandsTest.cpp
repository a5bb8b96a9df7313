/*
 * Tests the file commands (new, open, save, qsave, quit, help) in a headless frame whose file
 * dialogs and message boxes are answered by the fixture, and checks the files on disk, the
 * modified flag, the drawing's path and the exact message texts. The fixture records each file
 * chooser a command opens and answers it with chosen_, so SaveAs and the qsave tests can steer
 * saving without a window. Failed saves and opens are provoked with size limits, read-only files,
 * missing folders, pipes, patched project bytes and numbers beyond 1e15. Each failure must leave
 * both the drawing and the files as they were.
 */
#include "CommandTestSupport.h"

#include "../common/FileSizeLimit.h"
#include "../common/ScratchDir.h"
#include "commands/FileChooserDialog.h"
#include "commands/FileCommands.h"
#include "commands/PrintJob.h"
#include "drawing/CCameraArraySim.h"
#include "drawing/GxBlock.h"
#include "drawing/PathHelpers.h"
#include "drawing/DrawingDatabase.h"
#include "drawing/GxCircle.h"
#include "drawing/GxText.h"
#include "drawing/ProjectArchive.h"
#include "engine/CommandDialog.h"
#include "engine/CommandFrame.h"
#include "platform/Messages.h"
#include "platform/SafeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>

namespace {

// Reads the whole file in binary; a file that cannot be opened gives an empty string.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Loads the texts these commands show, each as "key = text", so the tests can spell out the
// expected messages in full.
void LoadFileCommandTexts()
{
    static const char* const kLines[] = {
        "IfNeedSave = The drawing has already been changed, Save changes?",
        "OpenFileFail = Open file failure!",
        "Opening = Opening",
        "SaveError = Save error",
        "FileErrDiskFull = The disk is full: the file could not be written completely.",
        "FileErrReadOnly = The file or its folder is read-only.",
        "FileErrNoFolder = The folder does not exist.",
        "FileErrNotAFile = A folder or a device already has this name.",
        "UnstorableChange = Nothing was changed: a drawing cannot keep the result.",
        "NumberBeyondBound = A drawing keeps no number beyond 1e15 (nor one that is not a number).",
    };
    for (const char* line : kLines)
        GetLanguageTable().ParseLine(line);
}

// What a file dialog was opened with: its kind and the name it first offered.
struct ChooserCall {
    FileChooserDialog::Kind kind;
    std::string startName;
};

// A headless frame with the drawing and file commands; the file dialogs answer with `chosen_` (empty:
// cancel) and message boxes with SetMessageBoxAnswer.
class FileCommands : public CommandTest {
protected:
    FileCommands()
    {
        LoadFileCommandTexts();
        // The base frame is destroyed before the one with both command sets is built, so only one
        // frame exists at a time.
        frame_.reset();
        HeadlessFrame::Options options;
        options.commandSets = {&RegisterDrawingCommands, &RegisterFileCommands};
        frame_ = std::make_unique<HeadlessFrame>(options);
        // Dialogs other than file choosers are cancelled; each chooser is recorded before it is
        // answered, so a cancelled one still counts.
        Frame().SetModalHandler([this](CommandDialog& dialog) -> int32_t {
            auto* chooser = dynamic_cast<FileChooserDialog*>(&dialog);
            if (!chooser)
                return IDCANCEL;
            calls_.push_back({chooser->kind, chooser->fileName});
            if (chosen_.empty())
                return IDCANCEL;
            chooser->fileName = chosen_;
            return IDOK;
        });
    }

    // The empty line ends the line command after one segment.
    void DrawLine(const std::string& from, const std::string& to) { Enter({"line", from, to, ""}); }
    bool Modified()
    {
        bool modified = false;
        Frame().RunOnUiThread([&] { modified = Database().IsModified(); });
        return modified;
    }
    std::string DrawingPath()
    {
        std::string path;
        Frame().RunOnUiThread([&] { path = Database().Path(); });
        return path;
    }
    // Every entity of the drawing by handle, as its record in the project file.
    std::map<uint64_t, std::vector<uint8_t>> Records()
    {
        std::map<uint64_t, std::vector<uint8_t>> records;
        Frame().RunOnUiThread([&] {
            for (const GxEntity* entity : Database().CurrentBlock()->Entities()) {
                // Each record is written to its own memory archive, so its bytes hold that one
                // entity alone.
                ProjectArchive archive(nullptr);
                archive.OpenMemoryForWriting();
                EXPECT_TRUE(entity->WriteRecord(archive));
                records[entity->Handle().Value()] = archive.Bytes();
            }
        });
        return records;
    }
    // Saves the drawing as a project file under the name, through the save dialog.
    void SaveAs(const std::string& path)
    {
        chosen_ = path;
        Enter({"save"});
        chosen_.clear();
    }

    ScratchDir scratch_;
    // Every file chooser opened since the last clear.
    std::vector<ChooserCall> calls_;
    // The name the next chooser answers with; an empty name cancels it.
    std::string chosen_;
};

TEST_F(FileCommands, QsaveAsksForANameOnceAndThenWritesToTheSamePath)
{
    DrawLine("0,0", "10,0");
    const std::string path = scratch_.File("first.ksp");
    chosen_ = path;
    // Title updates are counted from here, so the first save must send exactly one.
    const int32_t titles = Frame().FrameMessageCount(WM_CAD_UPDATE_TITLE);
    Enter({"qsave"});
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].kind, FileChooserDialog::Kind::kSave);
    EXPECT_EQ(calls_[0].startName, "");  // never saved: the dialog starts without a name
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(Modified());
    EXPECT_EQ(DrawingPath(), path);
    EXPECT_EQ(Frame().FrameMessageCount(WM_CAD_UPDATE_TITLE) - titles, 1);

    DrawLine("0,0", "0,10");
    // The file is removed so that its reappearance proves the second qsave wrote to the same path.
    QFile::remove(QString::fromStdString(path));
    Enter({"qsave"});
    EXPECT_EQ(calls_.size(), 1u);  // no dialog the second time
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(Modified());

    // "save" offers the current name with the project extension.
    Enter({"save"});
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[1].startName, path);
    // None of these saves showed a message box.
    EXPECT_TRUE(Frame().MessageBoxes().empty());
}

TEST_F(FileCommands, FailedSavesAreReportedAndKeepTheDrawingModified)
{
    DrawLine("0,0", "10,0");
    // A folder that is removed after the first save, which leaves the drawing's own path with
    // nowhere to be written.
    const std::string folder = scratch_.File("gone");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    SaveAs(folder + "/a.ksp");
    ASSERT_FALSE(Modified());
    ASSERT_TRUE(QDir(QString::fromStdString(folder)).removeRecursively());

    DrawLine("0,0", "0,10");
    Enter({"qsave"});
    // The failed qsave leaves the drawing modified and shows one box: "Save error! ", the cause, a
    // line break and the path.
    EXPECT_TRUE(Modified());
    EXPECT_EQ(Frame().MessageBoxes(),
              std::vector<std::string>{"Save error! The folder does not exist.\n" + folder + "/a.ksp"});

    // The save dialog's failure says the same.
    SaveAs(scratch_.File("missing/b.ksp"));
    EXPECT_TRUE(Modified());
    EXPECT_EQ(Frame().MessageBoxes().size(), 2u);
}

TEST_F(FileCommands, FailedSavesNameTheirCause)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> prepare;  // makes the save of `path` fail
        const char* cause;
    };
    // Set only by the full.ksp case and reset right after that save, so it limits no other case.
    std::unique_ptr<FileSizeLimit> limit;
    const Case cases[] = {
        {"full.ksp", [&limit](const std::string&) { limit = std::make_unique<FileSizeLimit>(200); },
         "The disk is full: the file could not be written completely."},
        {"readonly.ksp",
         [](const std::string& path) {
             // The file already exists with other bytes and is made read-only for everyone.
             ASSERT_TRUE(SafeFileWriter::WriteFile(path, "old"));
             ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
         },
         "The file or its folder is read-only."},
        {"nofolder/a.ksp", [](const std::string&) {}, "The folder does not exist."},
        {"folder.ksp", [](const std::string& path) { ASSERT_TRUE(QDir().mkdir(QString::fromStdString(path))); },
         "A folder or a device already has this name."},
    };
    // Forty lines are drawn once, and every case saves this same drawing.
    for (int i = 0; i < 40; ++i)
        DrawLine("0," + std::to_string(i), "10," + std::to_string(i));
    // Each case prepares its path, saves to it through the dialog and expects exactly one more box
    // naming the cause and the path.
    for (const Case& c : cases) {
        const std::string path = scratch_.File(c.name);
        c.prepare(path);
        const size_t shown = Frame().MessageBoxes().size();
        SaveAs(path);
        limit.reset();
        EXPECT_TRUE(Modified()) << c.name;
        const std::vector<std::string> boxes = Frame().MessageBoxes();
        ASSERT_EQ(boxes.size(), shown + 1) << c.name;
        EXPECT_EQ(boxes.back(), "Save error! " + std::string(c.cause) + "\n" + path) << c.name;
    }
}

TEST_F(FileCommands, NewAndOpenAskToSaveAndStopUnlessTheDrawingIsSaved)
{
    const std::string other = scratch_.File("other.ksp");
    SaveAs(other);  // an empty drawing to open
    // A new empty drawing to start from; other.ksp stays on disk for the open cases.
    Frame().RunOnUiThread([&] { Database().New(); });
    struct Case {
        const char* command;
        int32_t answer;
        const char* dialogPath;  // what the save dialog answers at Yes ("" cancels it)
        bool goesOn;
    };
    // IDCANCEL at the question stops the command, and so does IDYES when the save dialog is
    // cancelled; IDNO goes on without saving, and IDYES with a name saves to it and then goes on.
    const Case cases[] = {
        {"new", IDCANCEL, "", false}, {"new", IDYES, "", false}, {"new", IDNO, "", true},
        {"open", IDCANCEL, "", false}, {"open", IDYES, "", false}, {"new", IDYES, "saved.ksp", true},
    };
    for (const Case& c : cases) {
        // Each case first draws a line, so the drawing is modified and the question is asked.
        DrawLine("0,0", "10,0");
        Frame().SetMessageBoxAnswer(c.answer);
        // An empty dialogPath leaves chosen_ empty, so the save dialog is cancelled.
        chosen_ = *c.dialogPath ? scratch_.File(c.dialogPath) : "";
        calls_.clear();
        const size_t boxes = Frame().MessageBoxes().size();
        if (std::string(c.command) == "open")
            Frame().RunCommandWithArgument("open", other);
        else
            Enter({c.command});
        ASSERT_TRUE(Frame().WaitUntilSettled());
        EXPECT_EQ(Frame().MessageBoxes().size(), boxes + 1) << c.command << c.answer;
        EXPECT_EQ(Frame().MessageBoxes().back(), "The drawing has already been changed, Save changes?");
        // A command that goes on replaces the drawing with a new one or with other.ksp, which is
        // empty, so the line is gone.
        EXPECT_EQ(Lines().empty(), c.goesOn) << c.command << " " << c.answer;
        if (c.answer == IDYES) {
            EXPECT_EQ(calls_.size(), 1u);
        }
        // Each case ends on a fresh drawing, so the next one starts the same way.
        Frame().RunOnUiThread([&] { Database().New(); });
    }
    EXPECT_TRUE(FileExists(scratch_.File("saved.ksp")));
}

TEST_F(FileCommands, OpenTakesAnExistingFileFromTheLineOrAsksForOne)
{
    DrawLine("0,0", "10,0");
    DrawLine("0,0", "0,10");
    // An upper-case extension.
    const std::string path = scratch_.File("two.KSP");
    SaveAs(path);
    Frame().RunOnUiThread([&] { Database().New(); });
    ASSERT_TRUE(Lines().empty());

    Frame().RunCommandWithArgument("open", path);
    // The open itself shows no open dialog.
    EXPECT_TRUE(calls_.empty() || calls_.back().kind == FileChooserDialog::Kind::kSave);
    EXPECT_EQ(Lines().size(), 2u);  // upper-case extension: a project
    EXPECT_EQ(DrawingPath(), path);
    EXPECT_FALSE(Modified());

    // A name that is no file is consumed and the dialog asks; cancelling it changes nothing.
    calls_.clear();
    Frame().RunCommandWithArgument("open", scratch_.File("nothing.ksp"));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].kind, FileChooserDialog::Kind::kOpen);
    EXPECT_EQ(Lines().size(), 2u);
    // After the cancelled dialog the command has ended.
    EXPECT_FALSE(Engine().IsCommandRunning());
}

TEST_F(FileCommands, FilesOfOtherFormatsAreRefusedNamingTheFormatsThatOpen)
{
    GetLanguageTable().ParseLine("OpenUnsupported = kespcad cannot open this file: it opens projects (.ksp), scans "
                                 "(.ksi) and BMP, JPEG, TIFF, TARGA and PCX pictures.");
    DrawLine("0,0", "10,0");
    const std::string saved = scratch_.File("kept.ksp");
    SaveAs(saved);
    for (const char* name : {"picture.png", "picture.gif", "drawing.dxf", "noextension"}) {
        const std::string path = scratch_.File(name);
        // Each file exists, so the refusal is not about a missing file.
        std::ofstream(path) << "something";
        const size_t shown = Frame().MessageBoxes().size();
        Frame().RunCommandWithArgument("open", path);
        const std::vector<std::string> boxes = Frame().MessageBoxes();
        ASSERT_EQ(boxes.size(), shown + 1) << name;
        EXPECT_EQ(boxes.back(), "kespcad cannot open this file: it opens projects (.ksp), scans (.ksi) and BMP, JPEG, "
                                "TIFF, TARGA and PCX pictures.\n" + path);
        // The open drawing and its path stay as they were.
        EXPECT_EQ(Lines().size(), 1u) << name;  // the drawing stays
        EXPECT_EQ(DrawingPath(), saved) << name;
    }
}

TEST_F(FileCommands, TheOpenDialogOffersEachFormatItOpens)
{
    std::string filter;
    // Keeps the open dialog's filter and cancels the dialog.
    Frame().SetModalHandler([&filter](CommandDialog& dialog) -> int32_t {
        if (auto* chooser = dynamic_cast<FileChooserDialog*>(&dialog))
            filter = chooser->filter;
        return IDCANCEL;
    });
    Enter({"open"});
    // Description|patterns pairs: all files first, then the project, the scan and each picture format.
    std::vector<std::string> patterns;
    // The filter alternates descriptions and patterns separated by '|'; each turn takes the text
    // after a description's bar up to the next bar, and the loop ends when no bar is left or a bar
    // comes straight after the last pair. For "All|*.a|Proj|*.ksp||" it collects "*.a" and
    // "*.ksp", then stops at the final bar.
    for (size_t start = 0, bar; (bar = filter.find('|', start)) != std::string::npos && bar != start;) {
        const size_t next = filter.find('|', bar + 1);
        patterns.push_back(filter.substr(bar + 1, next - bar - 1));
        start = next + 1;
    }
    EXPECT_EQ(patterns, (std::vector<std::string>{"*.ksp;*.ksi;*.bmp;*.jpg;*.jpeg;*.tif;*.tiff;*.tga;*.pcx", "*.ksp",
                                                  "*.ksi;*.bmp;*.jpg;*.jpeg;*.tif;*.tiff;*.tga;*.pcx", "*.ksi",
                                                  "*.bmp", "*.jpg;*.jpeg", "*.tif;*.tiff", "*.tga", "*.pcx"}));
}

TEST_F(FileCommands, AProjectThatDoesNotLoadLeavesANewDrawingAndSaysSo)
{
    DrawLine("0,0", "10,0");
    const std::string broken = scratch_.File("broken.ksp");
    std::ofstream(broken) << "not a project";
    // The drawing is modified, so open first asks to save; No lets it go on.
    Frame().SetMessageBoxAnswer(IDNO);
    Frame().RunCommandWithArgument("open", broken);
    const std::vector<std::string> boxes = Frame().MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    // The refusal leaves a new empty drawing with no path.
    EXPECT_EQ(boxes.back(), "Open file failure! It is not a project file.\n" + broken);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(DrawingPath(), "");

    int code = 0;
    // Opening the file directly gives the code behind the message.
    Frame().RunOnUiThread([&] { code = OpenProjectFile(broken); });
    EXPECT_EQ(code, kProjectBadMagic);
}

TEST_F(FileCommands, AProjectThatDoesNotLoadNamesTheReasonAndLeavesTheFilesAsTheyWere)
{
    // The drawing open before: one line, saved.
    DrawLine("1234.5,0", "10,0");
    const std::string before = scratch_.File("before.ksp");
    SaveAs(before);
    ASSERT_EQ(DrawingPath(), before);
    // The good file's bytes, which every patched case starts from.
    const std::string good = ReadWholeFile(before);

    // Copies the good bytes and writes size bytes of value over them at offset at.
    const auto patched = [&](size_t at, const void* value, size_t size) {
        std::string bytes = good;
        bytes.replace(at, size, static_cast<const char*>(value), size);
        return bytes;
    };
    const uint16_t version = 3;
    const std::string pipe = scratch_.File("pipe.ksp");
    // A named pipe under a project's name; nothing is ever written to it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        std::string name;
        std::string bytes;  // written to the file unless it exists already
        std::string reason;
    };
    const Case cases[] = {
        {"text.ksp", "not a project", "It is not a project file."},
        {"newer.ksp", patched(9, &version, sizeof version),
         "It was written by a newer version of the program (file version 3; this program reads up to version 2)."},
        {"header-cut.ksp", good.substr(0, 40), "The file is cut short."},
        {"end-cut.ksp", good.substr(0, good.size() - 7),
         "Its object index is missing or damaged: the file may be cut short."},
        {"pipe.ksp", "", "It is not a file but a folder, a pipe or a device."},
    };
    for (const Case& c : cases) {
        const std::string path = scratch_.File(c.name);
        // Only non-empty byte strings are written; the pipe already exists.
        if (!c.bytes.empty()) {
            ASSERT_TRUE(SafeFileWriter::WriteFile(path, c.bytes));
        }
        // Opening the pipe for reading would block until a writer opened it, so its contents are
        // never read.
        const std::string hostile = c.name == "pipe.ksp" ? std::string() : ReadWholeFile(path);
        // Each case opens over the saved drawing, which is loaded again so that it is the open
        // drawing, with its path.
        Frame().RunOnUiThread([&] { ASSERT_EQ(Database().LoadProjectFile(before), kProjectOk); });

        const size_t shown = Frame().MessageBoxes().size();
        Frame().RunCommandWithArgument("open", path);
        const std::vector<std::string> boxes = Frame().MessageBoxes();
        ASSERT_EQ(boxes.size(), shown + 1) << c.name;
        EXPECT_EQ(boxes.back(), "Open file failure! " + c.reason + "\n" + path) << c.name;
        // A new drawing that no later save writes over the refused file, and both files as they were.
        EXPECT_TRUE(Lines().empty()) << c.name;
        EXPECT_EQ(DrawingPath(), "") << c.name;
        EXPECT_EQ(ReadWholeFile(before), good) << c.name;
        // The pipe is not read back, for the same reason.
        if (c.name != "pipe.ksp") {
            EXPECT_EQ(ReadWholeFile(path), hostile) << c.name;
        }
    }
}

TEST_F(FileCommands, AProjectWithDamagedRecordsOpensWithoutThemAndTiedToNoFile)
{
    // Two lines and a camera array, each with a number to find in the file's bytes.
    DrawLine("1234.5,0", "10,0");
    DrawLine("0,0", "0,77.25");
    std::string damagedLine;
    std::string cameraHandle;
    Frame().RunOnUiThread([&] {
        // The block's first entity, the line whose start x is 1234.5.
        damagedLine = (*Database().CurrentBlock()->Entities().begin())->Handle().ToHexString();
        // A camera array whose width, 321.5, can be found among the file's bytes.
        auto* camera = new CCameraArraySim();
        camera->areaWidth = 321.5;
        Database().CurrentBlock()->AddEntity(camera);
        cameraHandle = camera->Handle().ToHexString();
    });
    const std::string saved = scratch_.File("saved.ksp");
    SaveAs(saved);
    const std::string good = ReadWholeFile(saved);
    // Finds the first copy of stored's bytes in the file and writes value over it; the case fails
    // if stored is not there.
    const auto patched = [&](double stored, double value) {
        std::string bytes = good;
        const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&stored), sizeof stored));
        EXPECT_NE(at, std::string::npos);
        bytes.replace(at, sizeof value, reinterpret_cast<const char*>(&value), sizeof value);
        return bytes;
    };
    struct Case {
        std::string name;
        std::string bytes;
        size_t linesLeft;
        std::string reason;
    };
    // A NaN in the first line's record leaves that line out and keeps one line; a width of 1e6
    // leaves the camera out and keeps both lines.
    const Case cases[] = {
        {"nan.ksp", patched(1234.5, std::numeric_limits<double>::quiet_NaN()), 1,
         "A stored number is not finite or lies beyond 1e15 in the record of object " + damagedLine + " (GxLine)."},
        {"camera.ksp", patched(321.5, 1e6), 2,
         "The camera array asks for more than 10000 camera positions in the record of object " + cameraHandle
             + " (CCameraArraySim)."},
    };
    for (const Case& c : cases) {
        const std::string path = scratch_.File(c.name);
        ASSERT_TRUE(SafeFileWriter::WriteFile(path, c.bytes));
        // A fresh unmodified drawing, so open asks nothing and the only new box is the damage
        // report.
        Frame().RunOnUiThread([&] { Database().New(); });
        const size_t shown = Frame().MessageBoxes().size();
        Frame().RunCommandWithArgument("open", path);
        const std::vector<std::string> boxes = Frame().MessageBoxes();
        ASSERT_EQ(boxes.size(), shown + 1) << c.name;
        EXPECT_EQ(boxes.back(), "1 damaged record(s) of the file were left out, the first because: " + c.reason
                                    + " The rest of the drawing is open; save it under a new name.\n" + path)
            << c.name;
        EXPECT_EQ(Lines().size(), c.linesLeft) << c.name;
        // Tied to no file: qsave asks for a name, and the damaged file stays as it was.
        EXPECT_EQ(DrawingPath(), "") << c.name;
        EXPECT_TRUE(Modified()) << c.name;
        calls_.clear();
        chosen_ = scratch_.File("rescued-" + c.name);
        // The drawing has no path, so qsave goes through the dialog; the rescued file must then
        // load with the same lines.
        Enter({"qsave"});
        ASSERT_EQ(calls_.size(), 1u) << c.name;
        EXPECT_EQ(ReadWholeFile(path), c.bytes) << c.name;
        Frame().RunOnUiThread([&] { EXPECT_EQ(Database().LoadProjectFile(chosen_), kProjectOk) << c.name; });
        EXPECT_EQ(Lines().size(), c.linesLeft) << c.name;
        chosen_.clear();
    }
}

TEST_F(FileCommands, WhatADrawingCannotKeepIsRefusedWhereItIsMadeAndEveryDrawingReopensEqual)
{
    // Each command that could reach beyond the numbers a project file keeps, as a user types it. A
    // number typed beyond them is refused at its prompt (the command then ends with Esc); a result
    // beyond them (a scale, a move to the bound, a far rotation, a flat arc, an offset) is taken back
    // whole.
    // Either way the drawing is as before, and it saves and opens again equal, record for record.
    struct Case {
        std::vector<std::string> inputs;
        const char* message;  // the start of the refusal in the history
    };
    // How a refusal at a prompt begins.
    const char* const typed = "A drawing keeps no number beyond 1e15";
    // How the refusal of a result begins.
    const char* const taken = "Nothing was changed: a drawing cannot keep the result. A number to store is not finite "
                              "or lies beyond 1e15 in the record of object";
    const Case cases[] = {
        {{"line", "1e16,0", kEsc}, typed},
        {{"line", "0,0", "@0,-2e15", kEsc}, typed},
        {{"circle", "0,0", "1e16", kEsc}, typed},
        {{"rect", "0,0", "1e16,1", kEsc}, typed},
        {{"move", "all", "", "0,0", "9e15,0", kEsc}, typed},
        {{"scale", "all", "", "0,0", "1e16", kEsc}, typed},
        {{"scale", "all", "", "0,0", "1e9"}, nullptr},
        {{"scale", "all", "", "0,0", "1e9"}, taken},
        {{"scale", "all", "", "0,0", "1e-9"}, nullptr},
        {{"move", "all", "", "0,0", "1e15,0"}, taken},
        {{"copy", "all", "", "0,0", "1e15,0", ""}, taken},
        {{"line", "-9e14,0", "-9e14,1", ""}, nullptr},
        {{"rotate", "all", "", "9e14,0", "180"}, taken},
        {{"mirror", "all", "", "1e15,0", "1e15,1", "N"}, taken},
        {{"stretch", "C", "-1,-1", "11,1", "", "0,0", "1e15,0"}, taken},
        {{"arc", "0,0", "1e6,1e-4", "2e6,0"}, taken},
        {{"line", "0,10", "10,10", ""}, nullptr},
        {{"offset", "1e15", "5,10", "5,20", ""}, taken},
    };
    DrawLine("0,0", "10,0");
    for (const Case& c : cases) {
        // Names the case in failure output by its command and first input.
        const std::string what = c.inputs.front() + " " + (c.inputs.size() > 1 ? c.inputs[1] : "");
        const std::map<uint64_t, std::vector<uint8_t>> before = Records();
        const size_t mark = Frame().HistorySize();
        Enter(c.inputs);
        const std::vector<std::string> history = Frame().HistorySince(mark);
        // A refusal is a history line that starts with the case's message; a case without a
        // message looks for none.
        const bool refused = std::any_of(history.begin(), history.end(), [&](const std::string& line) {
            return c.message && line.rfind(c.message, 0) == 0;
        });
        EXPECT_EQ(refused, c.message != nullptr) << what << ::testing::PrintToString(history);
        // A refused case must leave every record as it was.
        if (c.message)
            EXPECT_EQ(Records(), before) << what;

        // Refused or not, the drawing as left must save, reopen under the same path and give the
        // same records.
        const std::map<uint64_t, std::vector<uint8_t>> drawn = Records();
        const std::string path = scratch_.File("bound.ksp");
        SaveAs(path);
        ASSERT_EQ(DrawingPath(), path) << what;
        Frame().RunCommandWithArgument("open", path);
        ASSERT_EQ(DrawingPath(), path) << what;
        EXPECT_EQ(Records(), drawn) << what;
    }

    // A point that comes from the dynamic input box or a pick, not from the command line, alike.
    const std::map<uint64_t, std::vector<uint8_t>> before = Records();
    const size_t mark = Frame().HistorySize();
    Frame().TypeLine("line");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    // The point comes from the dynamic input box and is not typed; the same refusal must appear,
    // and Esc then ends the command.
    Frame().RunOnUiThread([&] { Engine().Input().AnswerPoint(0, Point2d(1e16, 0)); });
    Enter({kEsc});
    const std::vector<std::string> history = Frame().HistorySince(mark);
    EXPECT_NE(std::find_if(history.begin(), history.end(),
                           [&](const std::string& line) { return line.rfind(typed, 0) == 0; }),
              history.end())
        << ::testing::PrintToString(history);
    EXPECT_EQ(Records(), before);
}

TEST_F(FileCommands, ASaveOfWhatTheFileCannotKeepIsRefusedNamingTheObjectAndKeepsTheOldFile)
{
    // Drawings made through the program's interface rather than by commands: each holds one entity
    // the file cannot keep beside an ordinary line, which must not be lost with it.
    struct Case {
        const char* what;
        // Builds the entity directly, so no command checks its numbers.
        std::function<GxEntity*()> make;
        std::string reason;  // after "in the record of object <handle> (<class>)"
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"a line to NaN", [&] { return new GxLine(Point2d(0, 0), Point2d(nan, 1)); },
         "A number to store is not finite or lies beyond 1e15"},
        {"a circle of radius 1e16", [] { return new GxCircle(Point2d(0, 0), 1e16); },
         "A number to store is not finite or lies beyond 1e15"},
        {"a text at 3e15",
         [] {
             auto* text = new GxText();
             text->SetInsertion(Point2d(3e15, 0));
             return text;
         },
         "A number to store is not finite or lies beyond 1e15"},
        {"a camera array of a million positions",
         [] {
             auto* camera = new CCameraArraySim();
             camera->areaWidth = camera->areaHeight = 3000;
             return camera;
         },
         "The camera array asks for more than 10000 camera positions"},
    };
    DrawLine("0,0", "10,0");
    const std::string path = scratch_.File("kept.ksp");
    SaveAs(path);
    const std::string old = ReadWholeFile(path);
    // Each case adds its entity, runs qsave, expects the refusal naming that entity's handle and
    // class, and removes the entity again.
    for (const Case& c : cases) {
        std::string name;
        Frame().RunOnUiThread([&] {
            GxEntity* entity = c.make();
            ASSERT_TRUE(Database().CurrentBlock()->AddEntity(entity));
            name = "object " + entity->Handle().ToHexString() + " (" + entity->ClassName() + ")";
        });
        const size_t shown = Frame().MessageBoxes().size();
        // The drawing has a path, so qsave writes without a dialog and the refusal comes as a box.
        Enter({"qsave"});
        const std::vector<std::string> boxes = Frame().MessageBoxes();
        ASSERT_EQ(boxes.size(), shown + 1) << c.what;
        EXPECT_EQ(boxes.back(), "Save error! " + c.reason + " in the record of " + name + ".\n" + path) << c.what;
        // The refused save leaves the old file byte for byte.
        EXPECT_EQ(ReadWholeFile(path), old) << c.what;
        Frame().RunOnUiThread([&] {
            GxBlock& model = *Database().CurrentBlock();
            // The entity just added is the block's last, so deleting the last one removes it and
            // leaves the line.
            model.DeleteEntityAt(model.Entities().Count() - 1);
        });
    }
    // The work-area centre: the header names no object.
    Frame().RunOnUiThread([&] { Database().SetWorkAreaCentre(Point2d(5e15, 0)); });
    Enter({"qsave"});
    EXPECT_EQ(Frame().MessageBoxes().back(), "Save error! A number to store is not finite or lies beyond 1e15.\n" + path);
    EXPECT_EQ(ReadWholeFile(path), old);
}

TEST_F(FileCommands, QuitClosesTheFrameAfterTheCommandUnlessTheSaveIsAbandoned)
{
    DrawLine("0,0", "10,0");
    // Cancel at the save question keeps the frame open.
    Frame().SetMessageBoxAnswer(IDCANCEL);
    Enter({"quit"});
    EXPECT_FALSE(Frame().IsClosed());
    Frame().SetMessageBoxAnswer(IDYES);  // the save dialog is cancelled
    Enter({"quit"});
    EXPECT_FALSE(Frame().IsClosed());
    // The only dialog so far is the save dialog behind the Yes answer.
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_EQ(Frame().MessageBoxes().size(), 2u);

    Frame().SetMessageBoxAnswer(IDNO);
    // No lets quit go on; the frame closes only after the command has ended, so the test polls for
    // up to 200 × 5 ms.
    Frame().TypeLine("quit");
    ASSERT_TRUE(Frame().WaitUntilSettled());
    for (int i = 0; i < 200 && !Frame().IsClosed(); ++i)
        QThread::msleep(5);
    EXPECT_TRUE(Frame().IsClosed());
    EXPECT_EQ(Frame().MessageBoxes().size(), 3u);  // asked once, no complaint about a running command
}

TEST_F(FileCommands, HelpOpensTheHelpFileBesideTheProgramOrSaysItIsMissing)
{
    GetLanguageTable().ParseLine("HelpNotFound = Cannot find the help file");
    GetLanguageTable().ParseLine("HelpNoViewer = No program could open the help file; open it in a web browser");
    const QString helpPath = QCoreApplication::applicationDirPath() + "/help/kespcad.html";
    // Starts with no help file in place.
    QFile::remove(helpPath);
    // The command and F1 alike. Both cases live in this one test: the manual's place is shared by every
    // test program in the folder, so no other test may look at it meanwhile.
    Enter({"help"});
    // F1 must behave the same as the command.
    Frame().PressKey(VK_F1);
    const std::string missing = "Cannot find the help file: " + helpPath.toStdString();
    EXPECT_EQ(Frame().MessageBoxes(), (std::vector<std::string>{missing, missing}));
    EXPECT_TRUE(Frame().OpenedDocuments().empty());

    // Remembers whether the help folder existed, so the cleanup removes only a folder this test
    // made.
    const bool hadFolder = QDir(QCoreApplication::applicationDirPath() + "/help").exists();
    ASSERT_TRUE(QDir().mkpath(QCoreApplication::applicationDirPath() + "/help"));
    { QFile file(helpPath); ASSERT_TRUE(file.open(QIODevice::WriteOnly)); }
    // An empty file is enough: the help is now opened and listed among OpenedDocuments.
    Enter({"help"});
    Frame().PressKey(VK_F1);
    // A desktop without a browser: the manual is there but nothing shows it, and the user is told
    // which file to open by hand.
    Frame().SetDocumentsOpen(false);
    Enter({"help"});
    Frame().PressKey(VK_F1);
    // The file, and any folder made here, are removed before the expectations, so a failing check
    // still leaves the shared place clean.
    QFile::remove(helpPath);
    if (!hadFolder)
        QDir().rmdir(QCoreApplication::applicationDirPath() + "/help");
    // Only the two opens that worked are listed; the two that failed each showed a box instead.
    EXPECT_EQ(Frame().OpenedDocuments(), (std::vector<std::string>{helpPath.toStdString(), helpPath.toStdString()}));
    const std::string noViewer =
        "No program could open the help file; open it in a web browser: " + helpPath.toStdString();
    EXPECT_EQ(Frame().MessageBoxes(), (std::vector<std::string>{missing, missing, noViewer, noViewer}));
}

}  // namespace
