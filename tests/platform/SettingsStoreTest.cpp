/*
 * Tests a registry-like settings store kept in a text file, with backslash-separated key paths and
 * dword, string or binary values. Values must keep their type and every byte through the file, and
 * names match without regard to case while keeping their first spelling. The tests also cover
 * case-insensitive sorted enumeration, recursive deletes, and writes from separate instances,
 * threads and processes that merge instead of overwriting. They check that a file that cannot be
 * written reports failure, and that unreadable lines are skipped while the rest loads.
 * SettingsFileFormat's quoting and key-name escaping must read back exactly for any bytes.
 */
#include "platform/SettingsFileFormat.h"
#include "platform/SettingsStore.h"

#include "common/ScratchDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

// The key path most tests write under.
const std::string kPref = "Software\\KESP\\CAD\\Preference";
const std::string kConcurrentKey = "Software\\KESP\\Test\\Concurrent";
// Each writer process writes this many values, so eight writers make 1200.
constexpr int kValuesPerProcess = 150;

std::string WriterValueName(int writer, int index)
{
    // For example, writer 3 and index 7 give "W3_7".
    return "W" + std::to_string(writer) + "_" + std::to_string(index);
}

// When this test program is started as a writer by the multi-process test, it writes its values
// and exits before any test runs.
[[maybe_unused]] const bool kRanAsWriter = [] {
    // Both variables are set only by ProcessesWritingAtOnceLoseNothing when it starts copies of
    // this program; the lambda runs during static initialization, before any test.
    const char* file = std::getenv("KESP_TEST_SETTINGS_WRITER_FILE");
    const char* id = std::getenv("KESP_TEST_SETTINGS_WRITER_ID");
    if (!file || !id)
        return false;
    SettingsStore store(file);
    const int writer = std::atoi(id);
    bool ok = true;
    for (int i = 0; i < kValuesPerProcess; ++i)
        ok = store.SetDword(kConcurrentKey, WriterValueName(writer, i), static_cast<uint32_t>(writer * 1000 + i)) && ok;
    // The exit code is 0 only if every write succeeded, and _Exit skips the test run entirely.
    std::_Exit(ok ? 0 : 1);
}();

// Every byte value, including NUL and bytes that are not valid UTF-8.
std::string AllBytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    ScratchDir dir;
    // Each test gets a fresh scratch folder, so the file starts out absent.
    std::string file = dir.File("kesp/settings.reg");
};

} // namespace

TEST_F(SettingsStoreTest, ValuesKeepTypeAndSizeThroughTheFile)
{
    std::vector<uint8_t> everyByte(256);
    for (int i = 0; i < 256; ++i)
        everyByte[i] = static_cast<uint8_t>(i);
    // Edge values: the largest dword, empty string and binary, the characters the file format uses
    // for syntax, CJK text, broken UTF-8, all 256 bytes, and a string that looks like a number.
    const std::vector<std::pair<std::string, SettingValue>> cases = {
        {"Zero", SettingValue::FromDword(0)},
        {"Max", SettingValue::FromDword(0xFFFFFFFFu)},
        {"Plain", SettingValue::FromString("Hello")},
        {"Empty", SettingValue::FromString("")},
        {"Escapes", SettingValue::FromString("a\\b\"c\nd\re\tf\\n=[x]#;")},
        {"Chinese", SettingValue::FromString("直线 \xE2\x80\x94 ok")},
        {"NotUtf8", SettingValue::FromString("\xFF\xC0\x80\xED\xA0\x80 \xE4\xB8")},
        {"AllBytes", SettingValue::FromString(AllBytes())},
        {"NoBytes", SettingValue::FromBinary({})},
        {"EveryByte", SettingValue::FromBinary(everyByte)},
        {"NumberLikeString", SettingValue::FromString("12")},
    };
    {
        // Scoped so the writing instance is gone before a new instance reads the file.
        SettingsStore store(file);
        for (const auto& [name, value] : cases)
            ASSERT_TRUE(store.Set(kPref, name, value)) << name;
    }
    SettingsStore reread(file);
    for (const auto& [name, value] : cases) {
        auto got = reread.Get(kPref, name);
        ASSERT_TRUE(got) << name;
        EXPECT_EQ(*got, value) << name;
    }
    EXPECT_EQ(reread.GetDword(kPref, "Max"), 0xFFFFFFFFu);
    EXPECT_EQ(reread.GetBinary(kPref, "EveryByte")->size(), 256u);
    // A value of another type is not silently converted.
    EXPECT_FALSE(reread.GetDword(kPref, "NumberLikeString"));
    EXPECT_FALSE(reread.GetString(kPref, "Zero"));
    EXPECT_FALSE(reread.GetBinary(kPref, "Plain"));
    EXPECT_FALSE(reread.Get(kPref, "Missing"));
    EXPECT_FALSE(reread.Get("Software\\Missing", "Zero"));
}

TEST_F(SettingsStoreTest, NamesMatchWithoutCaseAndKeepTheirCase)
{
    SettingsStore store(file);
    ASSERT_TRUE(store.SetDword(kPref, "GridSize", 10));
    // Both the key path and the value name match in any case.
    EXPECT_EQ(store.GetDword("SOFTWARE\\kesp\\cad\\preference", "gridsize"), 10u);
    EXPECT_TRUE(store.KeyExists("software\\KESP\\cad"));

    // Writing through other spellings changes the same value and key; the first spelling stays.
    ASSERT_TRUE(store.SetDword("software\\kesp\\CAD\\PREFERENCE", "GRIDSIZE", 20));
    EXPECT_EQ(store.ValueNames(kPref), std::vector<std::string>{"GridSize"});
    EXPECT_EQ(store.SubKeys("software\\kesp\\cad"), std::vector<std::string>{"Preference"});
    // An empty path names the root, whose only subkey here is "Software".
    EXPECT_EQ(store.SubKeys(""), std::vector<std::string>{"Software"});

    SettingsStore reread(file);
    EXPECT_EQ(reread.GetDword(kPref, "gridSIZE"), 20u);
    EXPECT_EQ(reread.ValueNames(kPref), std::vector<std::string>{"GridSize"});
    EXPECT_EQ(reread.SubKeys("SOFTWARE\\KESP"), std::vector<std::string>{"CAD"});
}

TEST_F(SettingsStoreTest, SubKeysAndValuesEnumerateSortedWithoutCase)
{
    SettingsStore store(file);
    // Names with control characters and a percent sign must survive the file's key headers.
    for (const char* name : {"beta", "Alpha", "gamma", "Beta2", "ALPHA1", "Odd%Name", "\x01tab\tkey"})
        ASSERT_TRUE(store.CreateKey("Software\\Sort\\" + std::string(name)));
    for (const char* name : {"zed", "Mid", "alpha", "Zed2"})
        ASSERT_TRUE(store.SetDword("Software\\Sort", name, 1));
    // Sorted without case: "\x01" sorts before letters, "Alpha" before "ALPHA1" as a prefix, and
    // "Odd%Name" after "gamma".
    const std::vector<std::string> keys = {"\x01tab\tkey", "Alpha", "ALPHA1", "beta", "Beta2", "gamma", "Odd%Name"};
    const std::vector<std::string> values = {"alpha", "Mid", "zed", "Zed2"};
    EXPECT_EQ(store.SubKeys("Software\\Sort"), keys);
    EXPECT_EQ(store.ValueNames("software\\sort"), values);

    SettingsStore reread(file);
    EXPECT_EQ(reread.SubKeys("Software\\Sort"), keys);
    EXPECT_EQ(reread.ValueNames("Software\\Sort"), values);
    EXPECT_TRUE(reread.SubKeys("Software\\Sort\\Alpha").empty());
    EXPECT_TRUE(reread.SubKeys("Software\\Missing").empty());
}

TEST_F(SettingsStoreTest, DeleteKeyRemovesEverythingBelowIt)
{
    SettingsStore store(file);
    ASSERT_TRUE(store.SetDword("Software\\KESP\\A\\B\\C", "v", 1));
    ASSERT_TRUE(store.SetString("Software\\KESP\\A", "v", "x"));
    ASSERT_TRUE(store.SetDword("Software\\KESP\\Keep", "v", 2));

    // Deleting matches without case and removes the key's values and every subkey below it.
    EXPECT_TRUE(store.DeleteKey("software\\kesp\\a"));
    EXPECT_FALSE(store.KeyExists("Software\\KESP\\A"));
    EXPECT_FALSE(store.KeyExists("Software\\KESP\\A\\B\\C"));
    EXPECT_FALSE(store.Get("Software\\KESP\\A\\B\\C", "v"));
    // Deleting a key that is gone fails, and the root cannot be deleted.
    EXPECT_FALSE(store.DeleteKey("Software\\KESP\\A"));
    EXPECT_FALSE(store.DeleteKey(""));

    // A re-created key starts empty.
    ASSERT_TRUE(store.CreateKey("Software\\KESP\\A"));
    EXPECT_TRUE(store.SubKeys("Software\\KESP\\A").empty());
    EXPECT_TRUE(store.ValueNames("Software\\KESP\\A").empty());

    // The value name matches without case; a second delete finds nothing.
    EXPECT_TRUE(store.DeleteValue("Software\\KESP\\Keep", "V"));
    EXPECT_FALSE(store.DeleteValue("Software\\KESP\\Keep", "v"));
    EXPECT_TRUE(store.KeyExists("Software\\KESP\\Keep"));

    SettingsStore reread(file);
    // "A" is listed because it was created again.
    EXPECT_EQ(reread.SubKeys("Software\\KESP"), (std::vector<std::string>{"A", "Keep"}));
    EXPECT_TRUE(reread.ValueNames("Software\\KESP\\Keep").empty());
}

TEST_F(SettingsStoreTest, EmptyKeysAndOddPathsSurviveTheFile)
{
    SettingsStore store(file);
    // Leading, doubled and trailing backslashes give the same key as "Software\\Empty", which
    // survives the file with no values.
    ASSERT_TRUE(store.CreateKey("\\Software\\\\Empty\\"));
    // Values may sit directly at the root.
    ASSERT_TRUE(store.SetDword("", "RootValue", 5));
    SettingsStore reread(file);
    EXPECT_TRUE(reread.KeyExists("Software\\Empty"));
    EXPECT_EQ(reread.GetDword("", "RootValue"), 5u);
}

TEST_F(SettingsStoreTest, WritesOfTwoInstancesMergeInsteadOfOverwriting)
{
    SettingsStore first(file);
    // Constructed before 'first' writes, so it starts out without FromFirst.
    SettingsStore second(file);  // read before 'first' wrote anything
    ASSERT_TRUE(first.SetDword(kPref, "FromFirst", 1));
    ASSERT_TRUE(second.SetDword(kPref, "FromSecond", 2));
    // 'second' re-read the file before writing, so it sees both values and the file keeps both.
    EXPECT_EQ(second.GetDword(kPref, "FromFirst"), 1u);
    // 'first' keeps its own view until it is reloaded.
    EXPECT_FALSE(first.GetDword(kPref, "FromSecond"));  // not re-read yet
    first.Reload();
    EXPECT_EQ(first.GetDword(kPref, "FromSecond"), 2u);

    // A delete removes only what it names, also when the deleting instance was stale.
    ASSERT_TRUE(second.DeleteValue(kPref, "FromFirst"));
    // 'first' may still hold FromFirst in memory; its write must not bring the deleted value back.
    ASSERT_TRUE(first.SetDword(kPref, "Third", 3));
    SettingsStore reread(file);
    EXPECT_EQ(reread.ValueNames(kPref), (std::vector<std::string>{"FromSecond", "Third"}));
}

TEST_F(SettingsStoreTest, UnwritableFileReportsFailureAndKeepsOldValues)
{
    const std::string blocker = dir.File("blocker");
    QFile(QString::fromStdString(blocker)).open(QIODevice::WriteOnly);
    // A file sits where the folder would have to be, so the settings file can never be written.
    SettingsStore store(blocker + "/settings.reg");  // its folder cannot exist: a file is in the way
    EXPECT_FALSE(store.SetDword(kPref, "v", 1));
    // A failed write leaves the value absent in memory as well.
    EXPECT_FALSE(store.Get(kPref, "v"));
    EXPECT_FALSE(store.CreateKey("Software\\X"));
}

TEST_F(SettingsStoreTest, UnreadableLinesAreSkippedAndTheRestIsKept)
{
    QFile out(QString::fromStdString(dir.File("hand.reg")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // A hand-made file with good values and lines that must be skipped: a bad dword, an
    // unterminated name, an unknown escape, an odd number of hex digits, a garbage line, and a
    // header with a bad percent escape whose value is lost with it. The same key appears again
    // later and adds "c".
    out.write("# comment\r\n"
              "[Software\\Good]\r\n"
              "\"a\"=dword:0000002a\r\n"
              "\"broken\"=dword:xyz\r\n"
              "\"unterminated=\"x\r\n"
              "\"bad escape\"=\"\\q\"\r\n"
              "\"hex\"=hex:01,0\r\n"
              "\"b\"=hex:0A,ff\r\n"
              "garbage\r\n"
              "[Software\\Bad%zz]\r\n"
              "\"lost\"=dword:00000001\r\n"
              "[Software\\Good]\r\n"
              "\"c\"=\"t\\x41\"\r\n");
    out.close();
    SettingsStore store(dir.File("hand.reg"));
    EXPECT_EQ(store.GetDword("Software\\Good", "a"), 42u);
    EXPECT_EQ(store.GetBinary("Software\\Good", "b"), (std::vector<uint8_t>{0x0A, 0xFF}));
    EXPECT_EQ(store.GetString("Software\\Good", "c"), "tA");
    EXPECT_EQ(store.ValueNames("Software\\Good"), (std::vector<std::string>{"a", "b", "c"}));
    // The key with the broken header is not created.
    EXPECT_EQ(store.SubKeys("Software"), std::vector<std::string>{"Good"});

    // Counts the lines that Read had to skip.
    int bad = 0;
    SettingsFileFormat::Read("[A]\n\"x\"=dword:1\n\"y\"=dword:123456789\n[B\n\"z\"=dword:1\n", &bad);
    EXPECT_EQ(bad, 3);  // nine hex digits, the broken header and the value below it
}

TEST(SettingsFileFormat, QuotedStringsReadBackExactly)
{
    // Texts that stress the quoting: a quote, a backslash, text that looks like an escape, line
    // breaks, an embedded NUL, a cut-off UTF-8 sequence, a code point beyond Unicode, a byte-order
    // mark and all byte values.
    const std::vector<std::string> cases = {
        "", "plain", "\"", "\\", "\\x41", "line\nline", "\r\n\t", std::string("nul\0mid", 7),
        "\x7F", "\xC3\xA9", "\xC3", "\xF4\x90\x80\x80", "\xEF\xBB\xBF", AllBytes(),
    };
    for (const std::string& text : cases) {
        const std::string quoted = SettingsFileFormat::QuoteString(text);
        // Quoted text must stay on one line of the file.
        EXPECT_EQ(quoted.find('\n'), std::string::npos);
        EXPECT_EQ(quoted.find('\r'), std::string::npos);
        std::string back;
        size_t pos = 0;
        ASSERT_TRUE(SettingsFileFormat::UnquoteString(quoted, pos, back)) << quoted;
        // Unquoting consumes exactly the quoted text and no more.
        EXPECT_EQ(pos, quoted.size());
        EXPECT_EQ(back, text) << quoted;

        std::string keyBack;
        const std::string escapedKey = SettingsFileFormat::EscapeKeyName(text);
        EXPECT_EQ(escapedKey.find('\n'), std::string::npos);
        ASSERT_TRUE(SettingsFileFormat::UnescapeKeyName(escapedKey, keyBack));
        EXPECT_EQ(keyBack, text);
    }
    // Valid UTF-8 stays readable in the file.
    EXPECT_EQ(SettingsFileFormat::QuoteString("直线"), "\"直线\"");
}

TEST(SettingsStore, UserStoreLivesUnderTheConfigHome)
{
    // Relies on the test run setting XDG_CONFIG_HOME.
    const std::string expected = std::string(std::getenv("XDG_CONFIG_HOME")) + "/kesp/settings.reg";
    EXPECT_EQ(SettingsStore::User().FilePath(), expected);
}

TEST_F(SettingsStoreTest, ProcessesWritingAtOnceLoseNothing)
{
    constexpr int kWriters = 8;
    std::vector<std::unique_ptr<QProcess>> writers;
    // Starts eight copies of this test program, each told by environment variables to act as a
    // writer to the same file.
    for (int writer = 0; writer < kWriters; ++writer) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KESP_TEST_SETTINGS_WRITER_FILE", QString::fromStdString(file));
        env.insert("KESP_TEST_SETTINGS_WRITER_ID", QString::number(writer));
        process->setProcessEnvironment(env);
        process->start(QCoreApplication::applicationFilePath(), {});
        writers.push_back(std::move(process));
    }
    for (auto& process : writers) {
        // Gives each writer up to two minutes.
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        // On failure, the writer's error output is shown.
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    SettingsStore store(file);
    // 8 writers times 150 values makes 1200 names, so no write was lost.
    EXPECT_EQ(store.ValueNames(kConcurrentKey).size(), static_cast<size_t>(kWriters * kValuesPerProcess));
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int i = 0; i < kValuesPerProcess; ++i)
            EXPECT_EQ(store.GetDword(kConcurrentKey, WriterValueName(writer, i)), static_cast<uint32_t>(writer * 1000 + i));
    }
}

TEST_F(SettingsStoreTest, ThreadsWritingThroughOneOrTwoInstancesLoseNothing)
{
    // Three threads share one instance and a fourth uses a second instance on the same file.
    SettingsStore shared(file);
    SettingsStore other(file);
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 4; ++writer) {
        SettingsStore& store = writer == 3 ? other : shared;
        threads.emplace_back([&store, writer] {
            for (int i = 0; i < 40; ++i)
                EXPECT_TRUE(store.SetDword(kConcurrentKey, WriterValueName(writer, i), static_cast<uint32_t>(i)));
        });
    }
    for (auto& thread : threads)
        thread.join();
    SettingsStore reread(file);
    // 4 threads times 40 values makes 160.
    EXPECT_EQ(reread.ValueNames(kConcurrentKey).size(), 160u);
}
