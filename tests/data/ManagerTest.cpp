/*
 * Tests Data::Manager's table of mission file entries: the built-in ids with their per-platform
 * paths, the insertion of unknown ids on lookup, and load passes that open or drop containers. A
 * load pass works on enabled platforms only and, going by the results, opens entries whose
 * loadPriority is within the given level. ManagerLoadTest writes two small mission files into a
 * scratch data folder with MissionFileBuilder so that those passes have real files to open.
 */
#include "data/Manager.h"
#include "data/mission/TagID.h"

#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using Data::Manager;
using Data::Mission::tagID;

namespace {

// Each path joins the given base with the platform's folder and file name; built-in entries start
// with null containers until a load opens them.
TEST(ManagerTest, BuiltInEntriesHaveTheirPathsOnEveryPlatform) {
    Manager manager;
    manager.autoSetEntries("Data/Platform/");
    Manager::IFFEntry zuma = manager.getIFFEntry(Manager::zuma_beach);
    EXPECT_EQ(zuma.paths[Manager::MACINTOSH], "Data/Platform/Macintosh/missions/M3A");
    EXPECT_EQ(zuma.paths[Manager::PLAYSTATION], "Data/Platform/Playstation/cw/m3a.mis");
    EXPECT_EQ(zuma.paths[Manager::WINDOWS], "Data/Platform/Windows/missions/M3A");
    EXPECT_EQ(zuma.loadPriority, 2);
    for(Data::Mission::IFF *container : zuma.containers)
        EXPECT_EQ(container, nullptr);

    EXPECT_EQ(manager.getIFFEntry(Manager::global).loadPriority, 0);
    EXPECT_EQ(manager.getIFFEntry(Manager::global).paths[Manager::PLAYSTATION], "Data/Platform/Playstation/cw/fe.mis");
    EXPECT_EQ(
        manager.getIFFEntry(Manager::pa_urban_jungle).paths[Manager::PLAYSTATION], "Data/Platform/Playstation/pa/conft.mis");
    EXPECT_EQ(manager.getIFFEntry(Manager::pa_venice_beach).paths[Manager::PLAYSTATION], "Data/Platform/Playstation/cw/ovmp.mis");
    for(const std::string *id : Manager::map_iffs)
        EXPECT_TRUE(manager.hasIFFEntry(*id)) << *id;
    EXPECT_EQ(*Manager::map_iffs[14], "pa_la_centina");
}

// Asking for an id that is not in the table inserts it with priority 2, so a lookup can change the
// table.
TEST(ManagerTest, AskingForAnUnknownIdInsertsIt) {
    Manager manager;
    EXPECT_FALSE(manager.hasIFFEntry("unk_custom_mission"));
    Manager::IFFEntry entry = manager.getIFFEntry("unk_custom_mission");
    EXPECT_EQ(entry.loadPriority, 2);
    EXPECT_TRUE(manager.hasIFFEntry("unk_custom_mission"));
}

// A data folder holding the Windows files of "global" and "pa_urban_jungle".
class ManagerLoadTest : public testing::Test {
protected:
    Support::ScratchFolder root;
    Manager manager;
    // Takes what loading prints on standard output, which the tests use to tell the order in which
    // files were opened.
    Support::OutputCapture quiet{std::cout};

    void SetUp() override {
        std::filesystem::create_directories(root.file("Windows/missions"));
        Support::MissionFileBuilder global, jungle;
        global.ctrl().resource(tagID("Cshd"), 1, {1});
        jungle.ctrl().resource(tagID("Cshd"), 1, {2}).resource(tagID("Ctos"), 2, {3});
        ASSERT_TRUE(global.save(root.file("Windows/missions/GlblData")));
        ASSERT_TRUE(jungle.save(root.file("Windows/missions/ConFt")));
        manager.autoSetEntries(root.path());
        // Entries are returned by value, so the lowered priority takes effect only once
        // setIFFEntry stores it back.
        Manager::IFFEntry entry = manager.getIFFEntry(Manager::pa_urban_jungle);
        entry.loadPriority = 0;
        manager.setIFFEntry(Manager::pa_urban_jungle, entry);
    }
};

TEST_F(ManagerLoadTest, OnePassOpensTheChosenMissionAndTheGlobalFile) {
    manager.enablePlatform(Manager::WINDOWS);
    // Level 0 opens the two entries with priority 0, global and pa_urban_jungle, on the one
    // enabled platform: 2 containers.
    EXPECT_EQ(manager.load(0), 2);
    Data::Mission::IFF *jungle = manager.getIFFEntry(Manager::pa_urban_jungle).containers[Manager::WINDOWS];
    ASSERT_NE(jungle, nullptr);
    EXPECT_EQ(jungle->getAllResources().size(), 2u);
    EXPECT_NE(manager.getIFFEntry(Manager::global).containers[Manager::WINDOWS], nullptr);
    EXPECT_EQ(manager.getIFFEntry(Manager::zuma_beach).containers[Manager::WINDOWS], nullptr);
    EXPECT_EQ(manager.getIFFEntry(Manager::global).containers[Manager::MACINTOSH], nullptr);
    // "global" sorts before "pa_urban_jungle", so it is opened first.
    EXPECT_EQ(quiet.text().find("GlblData") < quiet.text().find("ConFt"), true);
}

TEST_F(ManagerLoadTest, LoadLevelTwoOpensEveryEntryEvenWithoutFiles) {
    manager.enablePlatform(Manager::WINDOWS);
    // Level 2 opens all 16 entries of priority up to 2; an entry with no file still gets a
    // container, one with no resources.
    EXPECT_EQ(manager.load(2), 16);
    Data::Mission::IFF *zuma = manager.getIFFEntry(Manager::zuma_beach).containers[Manager::WINDOWS];
    ASSERT_NE(zuma, nullptr);
    EXPECT_TRUE(zuma->getAllResources().empty());
}

TEST_F(ManagerLoadTest, AnyOtherPlatformValueEnablesAllThree) {
    // A value that is no single platform enables all three, so level 0 opens 2 entries on 3
    // platforms: 6 containers.
    manager.enablePlatform(5);
    EXPECT_EQ(manager.load(0), 6);
}

TEST_F(ManagerLoadTest, RepeatedPassKeepsWhatIsLoadedAndDropsWhatIsNoLongerWanted) {
    manager.enablePlatform(Manager::WINDOWS);
    ASSERT_EQ(manager.load(0), 2);
    Data::Mission::IFF *jungle = manager.getIFFEntry(Manager::pa_urban_jungle).containers[Manager::WINDOWS];
    Manager::IFFEntry entry = manager.getIFFEntry(Manager::global);
    entry.loadPriority = 1;
    manager.setIFFEntry(Manager::global, entry);

    // The second pass opens nothing new, so it returns 0, and keeps the same jungle container;
    // global, raised to priority 1 above level 0, has its container dropped to null.
    EXPECT_EQ(manager.load(0), 0);
    EXPECT_EQ(manager.getIFFEntry(Manager::pa_urban_jungle).containers[Manager::WINDOWS], jungle);
    EXPECT_EQ(manager.getIFFEntry(Manager::global).containers[Manager::WINDOWS], nullptr);
}

}
