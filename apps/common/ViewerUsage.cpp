/*
 * Writes the fixed usage text that both viewers share, one line per entry.
 */
#include "apps/common/ViewerUsage.h"

namespace Apps::Common {

void ViewerUsage::print(std::ostream &stream) {
    // The "--platform-all" entry is two adjacent literals that the compiler joins into one, so
    // fourteen literals make thirteen lines. A long entry can be split this way without adding a
    // line.
    static const char *const LINES[] = {
        "These are the graphics settings",
        " --width NUMBER This is the width of the screen.",
        " --height NUMBER This is the height of the screen.",
        "These are the autoloader commands",
        " -w means load from ./Data/Platform/Windows",
        " -m means load from ./Data/Platform/Macintosh",
        " -p means load from ./Data/Platform/Playstation",
        " --id VALID_ID means which mission ID to load from. Type in an invalid id to get a listing of valid IDs.",
        " --load-all If you like high loading times use this. This tells the mission manager to load every single map.",
        " --platform-all This tells the mission manager to attempt to load from all three platforms for the given "
        "--id. If --load-all is also present on the command line then the program will load all the levels.",
        "These are for loading more specific maps",
        " --global is the path to the global file which every map uses.",
        " --path is the path to the mission file which contains the rest of the data like the map.",
    };
    // The loop runs over the array itself, so adding or removing an entry needs no count to
    // change.
    for(const char *line : LINES)
        stream << line << std::endl;
}

}
