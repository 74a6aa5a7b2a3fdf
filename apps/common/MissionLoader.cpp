/*
 * Fills the catalogue and loads one mission with the global file. load fills the entries from the
 * data folder, points the global and mission entries at any given paths, marks the mission for
 * loading, enables the platforms and runs the load pass. It then takes both containers for the
 * chosen platform, so mission and global hold only after LOADED.
 */
#include "apps/common/MissionLoader.h"

#include <cassert>
#include <iostream>

namespace Apps::Common {

namespace {

// The mission and the global file.
constexpr int FILES_NEEDED = 2;

}

const std::string MissionLoader::DATA_FOLDER = "Data/Platform/";
const std::string MissionLoader::CUSTOM_MISSION_ID = "unk_custom_mission";

MissionLoader::MissionLoader(const std::string &dataFolder) : dataFolder(dataFolder) {}

// The entries are filled first, because the path overrides and the mark edit the entries that this
// fill made.
int MissionLoader::load(const MissionChoice &choice) {
    catalogue.autoSetEntries(dataFolder);
    if(!choice.globalPath.empty())
        setEntryPath(Data::Manager::global, choice.platform, choice.globalPath);
    // A mission file given by path replaces whatever "--id" named.
    id = choice.missionId;
    if(!choice.missionPath.empty()) {
        id = CUSTOM_MISSION_ID;
        setEntryPath(id, choice.platform, choice.missionPath);
    }
    if(!catalogue.hasIFFEntry(id)) {
        printMapIds();
        return UNKNOWN_MISSION;
    }
    markForLoading(id);
    enablePlatforms(choice);
    // count is stored before the check, so loadedCount still reports the pass after TOO_FEW_FILES.
    count = catalogue.load(choice.loadLevel);
    if(count < FILES_NEEDED) {
        std::cout << "The number IFF " << count << " is not enough." << std::endl;
        return TOO_FEW_FILES;
    }
    // Both entries have load priority 0 and their platform is enabled, so the pass opened both.
    missionContainer = catalogue.getIFFEntry(id).containers[choice.platform];
    globalContainer = catalogue.getIFFEntry(Data::Manager::global).containers[choice.platform];
    assert(missionContainer != nullptr && globalContainer != nullptr);
    return LOADED;
}

void MissionLoader::setEntryPath(const std::string &entryId, int platform, const std::string &path) {
    // entry is a copy, so the changes reach the catalogue only through setIFFEntry.
    Data::Manager::IFFEntry entry = catalogue.getIFFEntry(entryId);
    entry.loadPriority = 0;
    entry.paths[platform] = path;
    catalogue.setIFFEntry(entryId, entry);
}

void MissionLoader::markForLoading(const std::string &entryId) {
    Data::Manager::IFFEntry entry = catalogue.getIFFEntry(entryId);
    // Priority 0 is at most any loadLevel of 0 or more, so the default level loads the entry.
    entry.loadPriority = 0;
    catalogue.setIFFEntry(entryId, entry);
}

void MissionLoader::enablePlatforms(const MissionChoice &choice) {
    catalogue.enablePlatform(choice.platform);
    // The chosen platform is enabled in either case, and with allPlatforms the loop enables it
    // again.
    if(!choice.allPlatforms)
        return;
    for(int platform = 0; platform < Data::Manager::PLATFORM_COUNT; platform++)
        catalogue.enablePlatform(platform);
}

void MissionLoader::printMapIds() {
    std::cout << "Printing all map IDs" << std::endl;
    for(const std::string *mapId : Data::Manager::map_iffs)
        std::cout << " " << *mapId << std::endl;
}

}
