/*
 * Holds the exact texts the viewers are expected to show: both window titles, the usage text and
 * the listing of mission ids the catalogue knows. Each vector element is one printed line, so
 * output can be compared line by line. The --platform-all entry is a single element, built from
 * two adjacent literals that the compiler joins into one string.
 */
#ifndef TESTS_SUPPORT_VIEWER_TEXTS_H
#define TESTS_SUPPORT_VIEWER_TEXTS_H

#include <string>
#include <vector>

namespace Support {

// The titles of the viewers' windows.
inline const std::string MAP_VIEWER_TITLE = "Zarnock Map Viewer";
// VirtualDisplay::findWindow compares these exactly with a viewable window's _NET_WM_NAME, or with
// WM_NAME when that is empty, and reads at most 256 bytes of either.
inline const std::string MODEL_VIEWER_TITLE = "Zarnock Individual Model Viewer";

// The usage text both viewers print, line by line.
inline const std::vector<std::string> VIEWER_USAGE = {
    "These are the graphics settings",
    " --width NUMBER This is the width of the screen.",
    " --height NUMBER This is the height of the screen.",
    "These are the autoloader commands",
    " -w means load from ./Data/Platform/Windows",
    " -m means load from ./Data/Platform/Macintosh",
    " -p means load from ./Data/Platform/Playstation",
    " --id VALID_ID means which mission ID to load from. Type in an invalid id to get a listing of valid IDs.",
    " --load-all If you like high loading times use this. This tells the mission manager to load every single map.",
    " --platform-all This tells the mission manager to attempt to load from all three platforms for the given --id. "
    "If --load-all is also present on the command line then the program will load all the levels.",
    "These are for loading more specific maps",
    " --global is the path to the global file which every map uses.",
    " --path is the path to the mission file which contains the rest of the data like the map.",
};

// What both viewers print for a mission id the catalogue does not know.
inline const std::vector<std::string> MAP_ID_LISTING = {
    "Printing all map IDs",
    " griffith_park",
    " zuma_beach",
    " la_brea_tar_pits",
    " venice_beach",
    " hells_gate_prison",
    " studio_city",
    " lax_spaceport",
    " lax_spaceport_part_2",
    " long_beach",
    " pa_urban_jungle",
    " pa_venice_beach",
    " pa_hollywood_keys",
    " pa_proving_ground",
    " pa_bug_hunt",
    " pa_la_centina",
};

}

#endif // TESTS_SUPPORT_VIEWER_TEXTS_H
