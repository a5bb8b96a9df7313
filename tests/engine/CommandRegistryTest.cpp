/*
 * Tests the command registry, a singly linked list of CommandEntry whose head is a unique_ptr.
 * Registering, finding, running and removing all match names without regard to case. The file also
 * checks the list a headless frame builds from the drawing-commands set, the CommandCatalog, and
 * the AliasTable of shortcut macros with its growth steps and field limits. First and Second
 * return 11 and 22, so a test can tell which handler ran.
 */
#include "engine/AliasTable.h"
#include "engine/CommandEntry.h"
#include "engine/HeadlessTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

CommandResult First()
{
    return 11;
}

CommandResult Second()
{
    return 22;
}

TEST(CommandRegistry, RegistrationRules)
{
    // An empty pointer is an empty list. Each accepted registration becomes the new head, which is
    // why the head holds the newest name.
    std::unique_ptr<CommandEntry> registry;
    struct Case {
        const char* name;
        CommandHandler handler;
        CommandResult expected;
    };
    // The rows run in order, and each depends on the names registered above it. For example,
    // "undo" clashes only because "Undo" came first. Neither an empty name nor a null handler is
    // accepted.
    const Case cases[] = {
        {"line", &First, CMD_OK},
        {"LINE", &Second, CMD_DUPLICATE},   // names are unique without regard to case
        {"LiNe", &Second, CMD_DUPLICATE},
        {"", &First, CMD_BADARGS},
        {"arc", nullptr, CMD_BADARGS},
        {"_dimaligned", &Second, CMD_OK},   // odd spellings are kept as they are
        {"Undo", &Second, CMD_OK},
        {"undo", &First, CMD_DUPLICATE},
        {"seperatelayers", &First, CMD_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegisterCommand(registry, c.name, c.handler), c.expected) << c.name;

    // Newest first; names keep the spelling they were registered with.
    ASSERT_NE(registry, nullptr);
    // The last accepted row is at the head of the list.
    EXPECT_EQ(registry->name, "seperatelayers");
    EXPECT_EQ(FindCommand(registry.get(), "UNDO")->name, "Undo");
    // A lookup of any case returns the entry, which keeps its registered spelling.
    EXPECT_EQ(FindCommand(registry.get(), "_DimAligned")->name, "_dimaligned");
    // The underscore is part of the name, so "dimaligned" without it finds nothing.
    EXPECT_EQ(FindCommand(registry.get(), "dimaligned"), nullptr);
}

TEST(CommandRegistry, RunAndUnregisterWithoutRegardToCase)
{
    std::unique_ptr<CommandEntry> registry;
    RegisterCommand(registry, "line", &First);
    RegisterCommand(registry, "Move", &Second);
    // RunCommandByName returns the handler's own result, 11 or 22. A prefix such as "lin" or an
    // empty name gives CMD_UNKNOWN.
    EXPECT_EQ(RunCommandByName(registry.get(), "LiNe"), 11);
    EXPECT_EQ(RunCommandByName(registry.get(), "move"), 22);
    EXPECT_EQ(RunCommandByName(registry.get(), "lin"), CMD_UNKNOWN);
    EXPECT_EQ(RunCommandByName(registry.get(), ""), CMD_UNKNOWN);

    // The first removal matches LINE to "line". After that the second finds nothing and reports
    // CMD_UNKNOWN.
    EXPECT_EQ(UnregisterCommand(registry, "LINE"), CMD_OK);
    EXPECT_EQ(UnregisterCommand(registry, "line"), CMD_UNKNOWN);
    EXPECT_EQ(RunCommandByName(registry.get(), "line"), CMD_UNKNOWN);
    EXPECT_EQ(RunCommandByName(registry.get(), "MOVE"), 22);
}

// Builds a frame with only the given command sets and walks its registry from head to tail on the
// UI thread, so the names come out newest first. The frame ends when the function returns.
std::vector<std::string> RegisteredNames(std::vector<CommandRegistration> commandSets)
{
    HeadlessFrame::Options options;
    options.commandSets = std::move(commandSets);
    HeadlessFrame frame(options);
    std::vector<std::string> names;
    frame.RunOnUiThread([&] {
        for (const CommandEntry* entry = frame.Engine().GetCommandThread().Registry(); entry; entry = entry->next.get())
            names.push_back(entry->name);
    });
    return names;
}

TEST(CommandRegistry, BuiltInTableRegistersTheCommandsThatHaveHandlers)
{
    // This test has no fixture, so it loads the texts itself.
    LoadEnglishTexts();
    // The engine itself offers no handler; the drawing commands' folder offers its own, registered in the
    // table's order (newest first in the list).
    EXPECT_TRUE(RegisteredNames({}).empty());
    // Short names such as "l", "a" and "c" are entries of their own next to line, arc and circle.
    EXPECT_EQ(RegisteredNames({&RegisterDrawingCommands}),
              (std::vector<std::string>{"dxfout", "_dimscale", "_dimdiameter", "_dimradius", "_dimangular", "_dimlinear", "_dimaligned", "_update_property", "xsgzqy", "qcgzqy", "gzqy", "setorg", "clearcad",
                                        "CADOption", "osnap", "rect1", "rectangle", "rect", "gqx", "c", "circle", "a",
                                        "arc", "l", "line", "ShowToolBar", "ShowLayerCtrl", "Chamfer", "Fillet",
                                        "Join", "Offset", "Mirror", "Extend", "Trim", "Break", "Stretch", "Explode",
                                        "Scale", "Rotate", "Copy", "Move", "Erase", "Redo", "Undo", "redraw", "regen",
                                        "pan", "zoom", "dist"}));
}

TEST(CommandRegistry, CatalogFindsHandlersWithoutRegardToCaseAndTakesTheLatestOffer)
{
    // A second registration of a name is refused as a duplicate, but the catalog's Add lets a
    // later spelling of any case replace an earlier one, so Find returns Second.
    CommandCatalog catalog;
    catalog.Add("Line", &First);
    catalog.Add("LINE", &Second);
    EXPECT_EQ(catalog.Find("line"), &Second);
    EXPECT_EQ(catalog.Find("circle"), nullptr);
}

TEST(AliasTable, BuiltInAliasesInOrder)
{
    AliasTable table;
    table.AddBuiltinAliases();
    // AddBuiltinAliases fills 31 records in a fixed order, and the indexes checked below pin that
    // order.
    ASSERT_EQ(table.Count(), 31);
    EXPECT_STREQ(table.At(0).alias, "z");
    EXPECT_STREQ(table.At(0).macro, "^C^Czoom");
    EXPECT_STREQ(table.At(14).alias, "bw");
    EXPECT_STREQ(table.At(14).macro, "^C^CBPoly");
    EXPECT_STREQ(table.At(29).alias, "_imagetoggle");
    EXPECT_STREQ(table.At(29).macro, "^C^Cimagetoggle");
    EXPECT_STREQ(table.At(30).alias, "ii");
    EXPECT_STREQ(table.At(30).macro, "^C^Cinsertimage");
    // Find matches an alias without regard to case and returns its macro.
    EXPECT_STREQ(table.Find("ZE"), "^C^Czoom e");
    EXPECT_STREQ(table.Find("DimLinear"), "^C^C_dimlinear");
    EXPECT_EQ(table.Find("ze 1"), nullptr);  // only a whole text is an alias
    EXPECT_EQ(table.Find("zz"), nullptr);
}

TEST(AliasTable, GrowsByThirtyTwoThenByCountPlusThirtyTwo)
{
    AliasTable table;
    // An empty table has no storage, and the first Add allocates 32 records.
    EXPECT_EQ(table.Capacity(), 0);
    table.Add("^C^Cline", "x");
    EXPECT_EQ(table.Capacity(), 32);
    for (int i = 1; i < 31; ++i)
        table.Add("m", "a");
    EXPECT_EQ(table.Count(), 31);
    EXPECT_EQ(table.Capacity(), 32);
    table.Add("m", "a");  // the last free record: a new block of 32 first
    EXPECT_EQ(table.Capacity(), 64);
    while (table.Count() < 63)
        table.Add("m", "a");
    EXPECT_EQ(table.Capacity(), 64);
    table.Add("m", "a");  // at 63 records, above 32: the array grows by 63 + 32
    // 64 + 63 + 32 = 159 records.
    EXPECT_EQ(table.Capacity(), 64 + 63 + 32);
    // Growing keeps the earlier records: the first one still reads "x" and "^C^Cline".
    EXPECT_STREQ(table.At(0).alias, "x");
    EXPECT_STREQ(table.At(0).macro, "^C^Cline");
    // FreeRecordArray releases the storage, so both Count and Capacity go back to 0.
    table.FreeRecordArray();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Capacity(), 0);
}

TEST(AliasTable, OverlongTextsAreCutToTheirFields)
{
    AliasTable table;
    // Add takes the macro first and the alias second. A 300-character macro keeps 255 characters,
    // and a 40-character alias keeps 31.
    table.Add(std::string(300, 'm'), std::string(40, 'a'));
    EXPECT_EQ(std::string(table.At(0).macro).size(), 255u);
    EXPECT_EQ(std::string(table.At(0).alias).size(), 31u);
    EXPECT_EQ(table.Find(std::string(40, 'a')), nullptr);  // longer than any alias
}

}  // namespace
