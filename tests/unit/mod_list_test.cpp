// "Copy Mod List": the chosen pack's order as the text users share.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/selection.h"
#include "log/log.h"
#include "mods/mod_list.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"

namespace fs = std::filesystem;

namespace {

class CopyModListTest : public TempDataDir {
protected:
    void SetUp() override
    {
        // Runs the base setup before any path is made under the data directory.
        TempDataDir::SetUp();
        for (const char* mod : {"RedMenu-1.3", "Sky Fix v2", "Trees"})
            fs::create_directories(mod_set_entry_path("Demo", "Night", mod));
        // The order file's folder is made separately, because creating the mod folders does not
        // create it.
        fs::create_directories(fs::path(order_file_path("Demo", "Night")).parent_path());
        // Trees first and off; a line for a mod that is gone is left out.
        write_text_file(order_file_path("Demo", "Night"), "-Trees\n+Gone-1.0\n+Sky Fix v2\n+RedMenu-1.3\n");
        // Makes Demo and Night the chosen game and pack, so copy_mod_list works on the set filled
        // above.
        selection = Selection{"Demo", "x", "y", "Night", {"_global", "Night"}, ""};
    }
};

TEST_F(CopyModListTest, CopiesTheOrderWithStateAndVersions)
{
    std::string copied;
    EXPECT_TRUE(copy_mod_list([&](const std::string& text) {
        copied = text;
        return true;
    }));
    // Trees stays first as the order file put it, and its minus shows as [off]. Versions come from
    // the name's ending: "RedMenu-1.3" gives 1.3 and "Sky Fix v2" gives 2, while Trees gets none.
    EXPECT_EQ(copied,
              "Mods of pack Night for Demo, in load order (the last wins):\n"
              "1. [off] Trees\n"
              "2. [on]  Sky Fix v2  (version 2)\n"
              "3. [on]  RedMenu-1.3  (version 1.3)\n");
    EXPECT_EQ(console_lines,
              (std::vector<std::string>{"[ INFO ] Copied the mod list of pack Night (3 mods) to the clipboard."}));
}

TEST_F(CopyModListTest, AClipboardThatRefusesIsLogged)
{
    // The callback's false is the clipboard's refusal; copy_mod_list returns it as its own result
    // and logs one error.
    EXPECT_FALSE(copy_mod_list([](const std::string&) { return false; }));
    EXPECT_EQ(console_lines, (std::vector<std::string>{
                                 "[ ERROR ] Could not copy the mod list of pack Night: the clipboard refused it."}));
}

TEST_F(CopyModListTest, WithoutAPackNothingIsCopied)
{
    selection.pack_name.clear();
    bool called = false;
    // The callback sets called and returns true, so called stays false only if copy_mod_list never
    // calls it.
    EXPECT_FALSE(copy_mod_list([&](const std::string&) { return called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(console_lines, (std::vector<std::string>{"[ ERROR ] No pack is chosen: there is no mod list to copy."}));
}

TEST_F(CopyModListTest, AnEmptyPackSaysSo)
{
    fs::remove_all(mod_set_folder_slashed("Demo", "Night"));
    fs::create_directories(mod_set_folder_slashed("Demo", "Night"));
    ModSet set;
    // A default ModSet has no entries, so the text is only the header and "(no mods)".
    EXPECT_EQ(mod_list_text("Demo", "Night", set),
              "Mods of pack Night for Demo, in load order (the last wins):\n(no mods)\n");
}

}  // namespace
