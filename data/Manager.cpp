/*
 * Keeps a catalogue of mission containers keyed by mission id; each entry holds a path and a
 * container per platform, plus a load priority. autoSetEntries fills in the built-in missions'
 * paths under a root folder, and enablePlatform marks the platforms to load. load then opens or
 * drops each container by comparing the entry's priority with a level. Callers trade IFFEntry
 * copies whose container pointers stay owned by the catalogue, and reads and writes of the
 * catalogue take its one mutex.
 */
#include "Manager.h"

namespace Data {

const std::string Manager::global = "global";
const std::string Manager::griffith_park = "griffith_park";
const std::string Manager::zuma_beach = "zuma_beach";
const std::string Manager::la_brea_tar_pits = "la_brea_tar_pits";
const std::string Manager::venice_beach = "venice_beach";
const std::string Manager::hells_gate_prison = "hells_gate_prison";
const std::string Manager::studio_city = "studio_city";
const std::string Manager::lax_spaceport = "lax_spaceport";
const std::string Manager::lax_spaceport_part_2 = "lax_spaceport_part_2";
const std::string Manager::long_beach = "long_beach";
const std::string Manager::pa_urban_jungle = "pa_urban_jungle";
const std::string Manager::pa_venice_beach = "pa_venice_beach";
const std::string Manager::pa_hollywood_keys = "pa_hollywood_keys";
const std::string Manager::pa_proving_ground = "pa_proving_ground";
const std::string Manager::pa_bug_hunt = "pa_bug_hunt";
const std::string Manager::pa_la_centina = "pa_la_centina";

// The map missions, in the order of their declarations; global is the one id left out.
const std::string *const Manager::map_iffs[Manager::MAP_IFF_COUNT] = {
    &griffith_park,
    &zuma_beach,
    &la_brea_tar_pits,
    &venice_beach,
    &hells_gate_prison,
    &studio_city,
    &lax_spaceport,
    &lax_spaceport_part_2,
    &long_beach,
    &pa_urban_jungle,
    &pa_venice_beach,
    &pa_hollywood_keys,
    &pa_proving_ground,
    &pa_bug_hunt,
    &pa_la_centina,
};

namespace {

// Where each built-in mission's file lies. The Macintosh and the Windows
// file share a name; the PlayStation files lie in one of two folders.
struct BuiltInMission {
    // This is a reference to one of Manager's id strings, so an entry can be told apart by the
    // string's address.
    const std::string &id;
    const char *desktopFile;
    const char *playstationFolder;
    const char *playstationFile;
};

// Global comes first; "cw" and "pa" are the two PlayStation folders.
const BuiltInMission BUILT_IN_MISSIONS[] = {
    {Manager::global, "GlblData", "cw", "fe.mis"},
    {Manager::griffith_park, "M2C", "cw", "m2c.mis"},
    {Manager::zuma_beach, "M3A", "cw", "m3a.mis"},
    {Manager::la_brea_tar_pits, "M3B", "cw", "m3b.mis"},
    {Manager::venice_beach, "OV", "cw", "ov.mis"},
    {Manager::hells_gate_prison, "M1A1", "cw", "m1a1.mis"},
    {Manager::studio_city, "Un", "cw", "un.mis"},
    {Manager::lax_spaceport, "LAX1", "cw", "lax1.mis"},
    {Manager::lax_spaceport_part_2, "LAX2", "cw", "lax2.mis"},
    {Manager::long_beach, "M4A1", "cw", "m4a1.mis"},
    {Manager::pa_urban_jungle, "ConFt", "pa", "conft.mis"},
    {Manager::pa_venice_beach, "OVMP", "cw", "ovmp.mis"},
    {Manager::pa_hollywood_keys, "HK", "pa", "hk.mis"},
    {Manager::pa_proving_ground, "Slim", "pa", "slim.mis"},
    {Manager::pa_bug_hunt, "JOKE", "pa", "joke.mis"},
    {Manager::pa_la_centina, "Mp", "pa", "mp.mis"},
};

}

Manager::Manager() {}

Manager::~Manager() {}

// The raw container pointers are still owned by storage and stay valid only until the entry is
// changed or reloaded.
Manager::IFFEntry Manager::copyOf(const IFFEntryStorage &storage) {
    IFFEntry entry;
    for(int p = 0; p < PLATFORM_COUNT; p++) {
        entry.paths[p] = storage.paths[p];
        entry.containers[p] = storage.containers[p].get();
    }
    entry.loadPriority = storage.loadPriority;
    return entry;
}

Manager::IFFEntry Manager::getIFFEntry(const std::string &id) {
    std::lock_guard<std::mutex> guard(lock);
    // operator[] inserts an empty entry for an unknown id, so hasIFFEntry reports true for that id
    // afterwards.
    return copyOf(entries[id]);
}

void Manager::setIFFEntry(const std::string &id, const IFFEntry &entry) {
    std::lock_guard<std::mutex> guard(lock);
    IFFEntryStorage &storage = entries[id];
    for(int p = 0; p < PLATFORM_COUNT; p++) {
        storage.paths[p] = entry.paths[p];
        // The pointers handed back are the catalogue's own: keep ownership as it is.
        if(storage.containers[p].get() != entry.containers[p]) {
            // When the pointers differ, the stored one is released rather than deleted and the
            // given one adopted, so the catalogue then owns entry's container.
            storage.containers[p].release();
            storage.containers[p].reset(entry.containers[p]);
        }
    }
    storage.loadPriority = entry.loadPriority;
}

// This reads and writes each entry through the locked calls, and the lock is not held between
// them. For root "data/" and griffith_park, the paths become "data/Macintosh/missions/M2C",
// "data/Playstation/cw/m2c.mis" and "data/Windows/missions/M2C".
void Manager::autoSetEntries(const std::string &root) {
    for(const BuiltInMission &mission : BUILT_IN_MISSIONS) {
        IFFEntry entry = getIFFEntry(mission.id);
        entry.paths[MACINTOSH] = root + "Macintosh/missions/" + mission.desktopFile;
        entry.paths[PLAYSTATION] = root + "Playstation/" + mission.playstationFolder + "/" + mission.playstationFile;
        entry.paths[WINDOWS] = root + "Windows/missions/" + mission.desktopFile;
        // Only global has its priority set here, to 0, so it loads at every level from 0 up; the
        // other entries keep the priority they had.
        if(&mission.id == &global)
            entry.loadPriority = 0;
        setIFFEntry(mission.id, entry);
    }
}

bool Manager::hasIFFEntry(const std::string &id) {
    std::lock_guard<std::mutex> guard(lock);
    return entries.find(id) != entries.end();
}

void Manager::enablePlatform(int32_t platform) {
    std::lock_guard<std::mutex> guard(lock);
    // An in-range value enables one platform; any other value, such as -1, enables all of them.
    // Nothing here disables a platform.
    if(platform >= 0 && platform < PLATFORM_COUNT) {
        enabled[platform] = true;
        return;
    }
    for(bool &flag : enabled)
        flag = true;
}

int Manager::load(int32_t loadLevel) {
    std::lock_guard<std::mutex> guard(lock);
    int count = 0;
    for(int p = 0; p < PLATFORM_COUNT; p++)
        count += loadPlatform(p, loadLevel);
    // The snapshot tells the next load which platforms held containers, so that only a platform
    // disabled since then is emptied.
    for(int p = 0; p < PLATFORM_COUNT; p++)
        loaded[p] = enabled[p];
    return count;
}

// The caller must hold lock. The result counts the containers created in this pass, one per open
// attempted.
int Manager::loadPlatform(int platform, int32_t loadLevel) {
    int count = 0;
    for(auto &named : entries) {
        IFFEntryStorage &entry = named.second;
        std::unique_ptr<Mission::IFF> &container = entry.containers[platform];
        if(!enabled[platform]) {
            // A platform no longer enabled gives its containers back.
            if(loaded[platform])
                container.reset();
        } else if(entry.loadPriority > loadLevel) {
            // An entry whose priority is above the level is dropped: at level 1, an entry of
            // priority 2 loses its container.
            container.reset();
        } else if(container == nullptr) {
            container = std::make_unique<Mission::IFF>();
            container->open(entry.paths[platform].c_str());
            count++;
        }
        // A container an earlier pass opened for an entry still within the level is kept.
    }
    return count;
}

}
