/*
 * Tests the loader that opens a chosen mission and its global file from generated sample data.
 * Each test writes that data into a scratch folder, builds a loader on the folder's platform
 * directory and loads a choice. It then checks the result code, the number of files loaded and,
 * where a load succeeded, what the mission and global containers hold. The catalogue's printing is
 * captured so it stays off the test output; one test compares that printing exactly.
 */
#include "apps/common/MissionLoader.h"

#include "data/Manager.h"
#include "data/mission/FontResource.h"
#include "data/mission/ObjResource.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/mission/SampleData.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

using Apps::Common::MissionChoice;
using Apps::Common::MissionLoader;
using Support::SampleData;

namespace {

// The catalogue's sixteen entries: "global" and the fifteen maps.
constexpr int CATALOGUE_ENTRIES = 16;

// Each test loads from a generated data folder; the catalogue prints a line
// for every file it opens, which the tests keep off the output.
class MissionLoaderTest : public testing::Test {
protected:
    Support::ScratchFolder work;
    // Built from work's path, so it must stay declared after work: members are initialised in
    // declaration order.
    std::string dataFolder = work.path() + "Data/Platform/";

    // A data write that reports zero or fewer files fails the test before any loader runs.
    void SetUp() override { ASSERT_GT(SampleData::write(work.path(), Utilities::Buffer::Endian::LITTLE), 0); }

    // Fields not set here keep MissionChoice's defaults. Only the platform can be overridden, and
    // it defaults to Windows.
    static MissionChoice choose(const std::string &missionId, int platform = Data::Manager::WINDOWS) {
        MissionChoice choice;
        choice.missionId = missionId;
        choice.platform = platform;
        return choice;
    }
};

TEST_F(MissionLoaderTest, LoadPassScope) {
    struct Case {
        const char *name;
        MissionChoice choice;
        int result;
        int count;
    };
    MissionChoice allPlatforms = choose(SampleData::DEFAULT_MISSION);
    allPlatforms.allPlatforms = true;
    MissionChoice everything = allPlatforms;
    everything.loadLevel = 2;
    MissionChoice globalEverywhere = choose(SampleData::GLOBAL);
    globalEverywhere.allPlatforms = true;
    // With loadLevel 2 on all platforms, the count is 3 × 16 = 48: three files for each catalogue
    // entry.
    const Case cases[] = {
        {"defaults", choose(SampleData::DEFAULT_MISSION), MissionLoader::LOADED, 2},
        {"another platform", choose(SampleData::DEFAULT_MISSION, Data::Manager::PLAYSTATION), MissionLoader::LOADED, 2},
        {"all platforms", allPlatforms, MissionLoader::LOADED, 6},
        {"every entry on all platforms", everything, MissionLoader::LOADED, 3 * CATALOGUE_ENTRIES},
        {"global alone", choose(SampleData::GLOBAL), MissionLoader::TOO_FEW_FILES, 1},
        {"global on all platforms", globalEverywhere, MissionLoader::LOADED, 3},
    };
    for(const Case &c : cases) {
        // Scoped to one case, so each case's printing is captured and dropped when that case ends.
        Support::OutputCapture quiet(std::cout);
        MissionLoader loader(dataFolder);
        EXPECT_EQ(loader.load(c.choice), c.result) << c.name;
        EXPECT_EQ(loader.loadedCount(), c.count) << c.name;
        if(c.result != MissionLoader::LOADED)
            continue;
        // The global file on the chosen platform serves as the mission too.
        EXPECT_EQ(&loader.mission() == &loader.global(), c.choice.missionId == SampleData::GLOBAL) << c.name;
    }
}

TEST_F(MissionLoaderTest, PathsReplaceTheCatalogueFiles) {
    const std::string missionFile = dataFolder + "Windows/missions/ConFt";
    // "nowhere" is no catalogue entry, yet the load succeeds because both paths are given. The id
    // then reads as the custom one.
    MissionChoice choice = choose("nowhere", Data::Manager::MACINTOSH);
    // The Windows file of the default mission, taken as the Macintosh one.
    choice.missionPath = missionFile;
    // A name inside the scratch folder, where no file is ever written.
    choice.globalPath = work.file("no global here");
    Support::OutputCapture quiet(std::cout);
    MissionLoader loader(dataFolder);
    ASSERT_EQ(loader.load(choice), MissionLoader::LOADED);
    EXPECT_EQ(loader.missionId(), MissionLoader::CUSTOM_MISSION_ID);
    EXPECT_EQ(Data::Mission::ObjResource::getVector(loader.mission()).size(), SampleData::MODEL_COUNT);
    // A file that cannot be read leaves its container empty.
    EXPECT_TRUE(Data::Mission::FontResource::getVector(loader.global()).empty());
}

TEST_F(MissionLoaderTest, UnknownMissionListsTheMapIds) {
    Support::OutputCapture listing(std::cout);
    MissionLoader loader(dataFolder);
    EXPECT_EQ(loader.load(choose("nowhere")), MissionLoader::UNKNOWN_MISSION);
    EXPECT_EQ(loader.loadedCount(), 0);
    std::string expected = "Printing all map IDs\n";
    // Each id is printed on its own line after a single space.
    for(const std::string *id : Data::Manager::map_iffs)
        expected += " " + *id + "\n";
    EXPECT_EQ(listing.text(), expected);
}

}
