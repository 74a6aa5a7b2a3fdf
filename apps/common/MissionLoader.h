#ifndef APPS_COMMON_MISSION_LOADER_H
#define APPS_COMMON_MISSION_LOADER_H

#include "data/Manager.h"

#include <string>

namespace Data::Mission {
class IFF;
}

namespace Apps::Common {

// Which mission a viewer shows, from where, and what else the catalogue loads.
struct MissionChoice {
    std::string missionId;
    // Files taken by path instead of the catalogue's; empty for the catalogue's.
    std::string globalPath;
    std::string missionPath;
    // Data::Manager's platform index: 0 Macintosh, 1 PlayStation, 2 Windows.
    int platform = Data::Manager::WINDOWS;
    // Every platform's files too, not only the chosen platform's.
    bool allPlatforms = false;
    // The catalogue loads the entries whose load priority is at most this.
    int loadLevel = 0;
};

// The viewers' catalogue step: fills the mission catalogue for the data
// folder, loads the chosen mission with the global file and finds their
// containers. The catalogue owns the containers, so it outlives everything
// made from them.
class MissionLoader {
public:
    // Results of load; the viewers end with the failures as their exit status.
    static constexpr int LOADED = 1;
    static constexpr int UNKNOWN_MISSION = -1;
    static constexpr int TOO_FEW_FILES = -3;

    // Where the catalogue finds its files, relative to the working directory.
    static const std::string DATA_FOLDER;
    // The mission id of a mission file given by path.
    static const std::string CUSTOM_MISSION_ID;

    explicit MissionLoader(const std::string &dataFolder = DATA_FOLDER);

    // LOADED; UNKNOWN_MISSION, after printing the known map ids, for a
    // mission id the catalogue does not hold; TOO_FEW_FILES, after printing
    // "The number IFF N is not enough.", when the load pass created fewer
    // containers than the mission and the global file.
    int load(const MissionChoice &choice);

    // The number of containers the load pass created.
    int loadedCount() const { return count; }
    // The mission id that was loaded: "--path" replaces the chosen one.
    const std::string &missionId() const { return id; }
    // The chosen platform's containers; only after load returned LOADED.
    Data::Mission::IFF &mission() const { return *missionContainer; }
    Data::Mission::IFF &global() const { return *globalContainer; }

private:
    // Gives the entry id the path on platform and marks it for loading.
    void setEntryPath(const std::string &entryId, int platform, const std::string &path);
    void markForLoading(const std::string &entryId);
    void enablePlatforms(const MissionChoice &choice);
    static void printMapIds();

    std::string dataFolder;
    Data::Manager catalogue;
    std::string id;
    int count = 0;
    Data::Mission::IFF *missionContainer = nullptr;
    Data::Mission::IFF *globalContainer = nullptr;
};

}

#endif // APPS_COMMON_MISSION_LOADER_H
