/*
 * Holds the option state both viewers share and registers its options on an OptionParser as
 * callbacks that write this object's fields. A subclass's parse registers the groups it wants, in
 * its own order, then calls finish, which runs the parser and corrects the sizes.
 */
#include "apps/common/ViewerOptions.h"

#include "data/Manager.h"

namespace Apps::Common {

namespace {

const std::string WIDTH = "--width";
const std::string HEIGHT = "--height";

}

ViewerOptions::ViewerOptions() : missionId(Data::Manager::pa_urban_jungle), platform(Data::Manager::WINDOWS) {}

// Fills only the shared fields; a subclass fills the rest of the choice.
MissionChoice ViewerOptions::missionChoice() const {
    MissionChoice choice;
    choice.missionId = missionId;
    choice.globalPath = globalPath;
    choice.missionPath = missionPath;
    choice.platform = platform;
    return choice;
}

void ViewerOptions::addUsageOptions(OptionParser &parser) {
    parser.addUsage("--help");
    parser.addUsage("-h");
}

void ViewerOptions::addPlatformOptions(OptionParser &parser) {
    // Each switch overwrites platform, so the last one given wins: "-m -w" loads the Windows data.
    parser.addSwitch("-w", [this] { platform = Data::Manager::WINDOWS; });
    parser.addSwitch("-m", [this] { platform = Data::Manager::MACINTOSH; });
    parser.addSwitch("-p", [this] { platform = Data::Manager::PLAYSTATION; });
}

void ViewerOptions::addMissionOptions(OptionParser &parser) {
    parser.addValue("--id", [this](const std::string &value) { missionId = value; });
    parser.addValue("--global", [this](const std::string &value) { globalPath = value; });
    parser.addValue("--path", [this](const std::string &value) { missionPath = value; });
}

void ViewerOptions::addSizeOptions(OptionParser &parser) {
    parser.addValue(WIDTH, [this](const std::string &value) { width = toNumber(WIDTH, value); });
    parser.addValue(HEIGHT, [this](const std::string &value) { height = toNumber(HEIGHT, value); });
}

int ViewerOptions::finish(OptionParser &parser, const std::vector<std::string> &arguments) {
    const int result = parser.parse(arguments);
    // Copied on every result, so that the usage message can name the offending argument.
    unknownArgument = parser.unmatched();
    valuelessOption = parser.valueless();
    if(result != PARSED)
        return result;
    // Only a successful parse fixes the sizes: "--width 0" or "--width -5" becomes 640.
    if(width < 1)
        width = DEFAULT_WIDTH;
    if(height < 1)
        height = DEFAULT_HEIGHT;
    return PARSED;
}

}
