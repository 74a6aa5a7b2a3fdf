/*
 * Builds the map viewer's parser on each call to parse, adding the load-scope switches to the
 * shared options. missionChoice reports the load scope, and toNumber turns a size into an int or
 * throws.
 */
#include "apps/map_viewer/Options.h"

#include <stdexcept>

namespace Apps::MapViewer {

namespace {

// "--load-all" loads every entry: the built-in missions keep load priority 2.
constexpr int LOAD_EVERYTHING = 2;

}

int Options::parse(const std::vector<std::string> &arguments) {
    Common::OptionParser parser;
    addUsageOptions(parser);
    // Sets loadLevel to 2; without this switch loadLevel stays 0.
    parser.addSwitch("--load-all", [this] { loadLevel = LOAD_EVERYTHING; });
    parser.addSwitch("--platform-all", [this] { allPlatforms = true; });
    addPlatformOptions(parser);
    addMissionOptions(parser);
    addSizeOptions(parser);
    return finish(parser, arguments);
}

Common::MissionChoice Options::missionChoice() const {
    Common::MissionChoice choice = ViewerOptions::missionChoice();
    choice.allPlatforms = allPlatforms;
    choice.loadLevel = loadLevel;
    return choice;
}

int Options::toNumber(const std::string &option, const std::string &value) const {
    const std::optional<int> number = Common::OptionParser::toInt(value);
    if(!number)
        throw std::invalid_argument(option + " takes a number of pixels, not \"" + value + "\"");
    return *number;
}

}
