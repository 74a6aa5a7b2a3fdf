#ifndef DATA_MANAGER_H
#define DATA_MANAGER_H

#include "data/mission/IFF.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Data {

// The viewers' catalogue of mission files: for every mission id the path of
// its file on each platform below one data folder, and the containers one
// load pass opened for them, which the catalogue owns. A mutex guards the
// table; every operation takes it.
class Manager {
public:
    // Platform indexes of every per-platform array.
    static constexpr int MACINTOSH = 0;
    static constexpr int PLAYSTATION = 1;
    static constexpr int WINDOWS = 2;
    static constexpr int PLATFORM_COUNT = 3;

    // One catalogue entry as handed out: a copy whose container pointers
    // still belong to the catalogue.
    struct IFFEntry {
        std::string paths[PLATFORM_COUNT];
        Mission::IFF *containers[PLATFORM_COUNT] = {nullptr, nullptr, nullptr};
        // The load pass loads an entry whose priority is at most the load level.
        int32_t loadPriority = 2;
    };

    // The mission ids of the built-in missions.
    static const std::string global;
    static const std::string griffith_park;
    static const std::string zuma_beach;
    static const std::string la_brea_tar_pits;
    static const std::string venice_beach;
    static const std::string hells_gate_prison;
    static const std::string studio_city;
    static const std::string lax_spaceport;
    static const std::string lax_spaceport_part_2;
    static const std::string long_beach;
    static const std::string pa_urban_jungle;
    static const std::string pa_venice_beach;
    static const std::string pa_hollywood_keys;
    static const std::string pa_proving_ground;
    static const std::string pa_bug_hunt;
    static const std::string pa_la_centina;
    // The fifteen map ids, without "global".
    static constexpr int MAP_IFF_COUNT = 15;
    static const std::string *const map_iffs[MAP_IFF_COUNT];

    Manager();
    Manager(const Manager &) = delete;
    Manager &operator=(const Manager &) = delete;
    virtual ~Manager();

    // A copy of the entry of id; an id not in the table is inserted first with a default entry.
    IFFEntry getIFFEntry(const std::string &id);
    // Stores the entry's paths, containers and priority under id; deletes nothing.
    void setIFFEntry(const std::string &id, const IFFEntry &entry);
    // Fills the entries of the sixteen built-in missions with their paths below root.
    void autoSetEntries(const std::string &root);
    // Whether id is in the table; inserts nothing.
    bool hasIFFEntry(const std::string &id);
    // Marks platform 0, 1 or 2 as enabled; any other value marks all three.
    void enablePlatform(int32_t platform);
    // Opens a container for every entry within loadLevel on every enabled
    // platform; returns the number of containers created.
    int load(int32_t loadLevel);

private:
    // An entry as the catalogue keeps it: it owns its containers.
    struct IFFEntryStorage {
        std::string paths[PLATFORM_COUNT];
        std::unique_ptr<Mission::IFF> containers[PLATFORM_COUNT];
        int32_t loadPriority = 2;
    };

    static IFFEntry copyOf(const IFFEntryStorage &storage);
    int loadPlatform(int platform, int32_t loadLevel);

    std::mutex lock;
    std::map<std::string, IFFEntryStorage> entries;
    bool enabled[PLATFORM_COUNT] = {false, false, false};
    bool loaded[PLATFORM_COUNT] = {false, false, false};
};

}

#endif // DATA_MANAGER_H
