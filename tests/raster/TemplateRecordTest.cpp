// Convolution templates in the settings store: their stored form, sizes, validation and saving.
#include "common/ScratchDir.h"
#include "platform/SettingsStore.h"
#include "raster/TemplateRecord.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Templates are stored as numbered sub-keys Template-0, Template-1 and so on under
// kRasterTemplateKey, joined with a backslash.
const std::string kFirst = std::string(kRasterTemplateKey) + "\\Template-0";

// Builds a square template of side size with its centre at size / 2 (1 for 3, 2 for 5); the loads
// below show size * size coefficients, e.g. 9 for 3.
TemplateRecord Named(const std::string& name, int32_t size)
{
    TemplateRecord record;
    record.name = name;
    record.width = record.height = size;
    record.centreX = record.centreY = size / 2;
    record.AllocateCoefficients();
    return record;
}

} // namespace

TEST(TemplateRecord, DefaultTemplateIsStoredWithFourDecimals)
{
    ScratchDir scratch;
    SettingsStore store(scratch.File("settings.reg"));
    // A default record is 3 x 3, centred at 1,1, with factor 0.1111 and nine coefficients of 1.0;
    // doubles are written as strings with four decimals, as DB0 to DB8, with no DB9.
    ASSERT_TRUE(SaveTemplates(store, {TemplateRecord()}));
    EXPECT_EQ(store.GetString(kFirst, "Name"), "noname template");
    EXPECT_EQ(store.GetDword(kFirst, "Width"), 3u);
    EXPECT_EQ(store.GetDword(kFirst, "Height"), 3u);
    EXPECT_EQ(store.GetDword(kFirst, "CenX"), 1u);
    EXPECT_EQ(store.GetDword(kFirst, "CenY"), 1u);
    EXPECT_EQ(store.GetString(kFirst, "DBCoef"), "0.1111");
    EXPECT_EQ(store.GetString(kFirst, "DB0"), "1.0000");
    EXPECT_EQ(store.GetString(kFirst, "DB8"), "1.0000");
    EXPECT_FALSE(store.GetString(kFirst, "DB9"));
    EXPECT_EQ(store.SubKeys(kRasterTemplateKey), (std::vector<std::string>{"Template-0"}));

    TemplateList loaded;
    ASSERT_TRUE(LoadTemplates(store, loaded));
    ASSERT_EQ(loaded.size(), 1u);
    // The factor reads back as 0.1111 within 1e-12, because the four-decimal string is exactly
    // what was stored.
    EXPECT_NEAR(loaded[0].factor, 0.1111, 1e-12);
}

TEST(TemplateRecord, SavingFewerTemplatesLeavesOnlyThose)
{
    ScratchDir scratch;
    SettingsStore store(scratch.File("settings.reg"));
    TemplateList five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Named("t" + std::to_string(i), 5));
    ASSERT_TRUE(SaveTemplates(store, five));
    TemplateList three = {Named("a", 3), Named("b", 5), Named("c", 3)};
    // Index 24 is the last of a 5 x 5 template's 25 coefficients.
    three[1].coefficients[24] = -2.5;
    ASSERT_TRUE(SaveTemplates(store, three));
    // Saving three after five leaves only Template-0 to Template-2, so stale keys past the new
    // count are removed, and no ".saving" key remains once the save is done.
    EXPECT_EQ(store.SubKeys(kRasterTemplateKey),
              (std::vector<std::string>{"Template-0", "Template-1", "Template-2"}));
    EXPECT_FALSE(store.KeyExists(std::string(kRasterTemplateKey) + ".saving"));

    TemplateList loaded;
    ASSERT_TRUE(LoadTemplates(store, loaded));
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].name, "a");
    EXPECT_EQ(loaded[0].width, 3);
    EXPECT_EQ(loaded[0].coefficients.size(), 9u);
    EXPECT_EQ(loaded[1].width, 5);
    EXPECT_DOUBLE_EQ(loaded[1].coefficients[24], -2.5);
}

TEST(TemplateRecord, InvalidStoredTemplatesStayValid)
{
    ScratchDir scratch;
    SettingsStore store(scratch.File("settings.reg"));
    // Each stored template is then damaged in one way: 1 gets a 7 x 7 size that its nine
    // coefficients do not fill, 2 a centre column of 5 in a 5 x 5 window, 3 loses DB4 and gets DB0
    // "2.5x".
    ASSERT_TRUE(SaveTemplates(store, {Named("ok", 3), Named("size", 3), Named("centre", 5), Named("cut", 3)}));
    const std::string key = kRasterTemplateKey;
    store.SetDword(key + "\\Template-1", "Width", 7);
    store.SetDword(key + "\\Template-1", "Height", 7);
    store.SetDword(key + "\\Template-2", "CenX", 5);
    store.DeleteValue(key + "\\Template-3", "DB4");
    store.SetString(key + "\\Template-3", "DB0", "2.5x");

    TemplateList loaded;
    ASSERT_TRUE(LoadTemplates(store, loaded));
    ASSERT_EQ(loaded.size(), 4u);
    for (const TemplateRecord& record : loaded)
        EXPECT_TRUE(record.Window().IsValid()) << record.name;
    EXPECT_EQ(loaded[1].width, 3);
    EXPECT_EQ(loaded[2].centreX, 1);
    EXPECT_DOUBLE_EQ(loaded[3].coefficients[0], 2.5);  // read up to the missing value
    // Coefficient 5 lies past the missing DB4 and holds 1.0.
    EXPECT_DOUBLE_EQ(loaded[3].coefficients[5], 1.0);

    SettingsStore empty(scratch.File("empty.reg"));
    // A store with no templates makes LoadTemplates return false and leaves the list empty,
    // dropping the four entries it held.
    EXPECT_FALSE(LoadTemplates(empty, loaded));
    EXPECT_TRUE(loaded.empty());
}

TEST(TemplateRecord, AFailedSaveKeepsTheStoredTemplates)
{
    ScratchDir scratch;
    const std::string path = scratch.File("settings.reg");
    SettingsStore store(path);
    ASSERT_TRUE(SaveTemplates(store, {Named("kept", 5), Named("also kept", 3)}));
    // No writer can take the store's lock any more, so every write fails.
    std::filesystem::remove(path + ".lock");
    std::filesystem::create_symlink(scratch.File("nowhere"), path + ".lock");
    EXPECT_FALSE(SaveTemplates(store, {Named("new", 3)}));
    std::filesystem::remove(path + ".lock");
    // Reload rereads the store once the lock path is free, so the load below sees what the file
    // holds after the failed save.
    store.Reload();
    TemplateList loaded;
    ASSERT_TRUE(LoadTemplates(store, loaded));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].name, "kept");
    EXPECT_EQ(loaded[1].name, "also kept");
}
