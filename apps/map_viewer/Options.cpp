#include "apps/map_viewer/Options.h"

#include "data/Manager.h"

#include <stdexcept>

namespace Apps::MapViewer {

namespace {

const std::string HELP = "--help";
const std::string SHORT_HELP = "-h";
const std::string LOAD_ALL = "--load-all";
const std::string PLATFORM_ALL = "--platform-all";
const std::string WINDOWS = "-w";
const std::string MACINTOSH = "-m";
const std::string PLAYSTATION = "-p";
const std::string ID = "--id";
const std::string GLOBAL = "--global";
const std::string PATH = "--path";
const std::string WIDTH = "--width";
const std::string HEIGHT = "--height";

// "--load-all" loads every entry: the built-in missions keep load priority 2.
constexpr int LOAD_EVERYTHING = 2;

// The value options, in the order they are tried.
const std::string *const VALUE_OPTIONS[] = {&ID, &GLOBAL, &PATH, &WIDTH, &HEIGHT};

bool beginsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// std::stoi in base 10: leading white space, a sign, digits up to the first
// other character ("800x600" gives 800).
int toSize(const std::string &option, const std::string &value) {
    try {
        return std::stoi(value);
    } catch(const std::logic_error &) {
        throw std::invalid_argument(option + " takes a number of pixels, not \"" + value + "\"");
    }
}

}

const std::string Options::CUSTOM_MISSION_ID = "unk_custom_mission";

Options::Options() : missionId(Data::Manager::pa_urban_jungle), platform(Data::Manager::WINDOWS) {}

int Options::parse(const std::vector<std::string> &arguments) {
    for(const std::string &argument : arguments) {
        if(!pending.empty()) {
            takeValue(argument);
            pending.clear();
        } else if(takeOption(argument) == SHOW_USAGE) {
            return SHOW_USAGE;
        }
    }
    // A value option left pending by the last argument is ignored.
    pending.clear();
    if(width < 1)
        width = DEFAULT_WIDTH;
    if(height < 1)
        height = DEFAULT_HEIGHT;
    return PARSED;
}

int Options::takeOption(const std::string &argument) {
    if(beginsWith(argument, HELP) || beginsWith(argument, SHORT_HELP))
        return SHOW_USAGE;
    if(beginsWith(argument, LOAD_ALL))
        loadLevel = LOAD_EVERYTHING;
    else if(beginsWith(argument, PLATFORM_ALL))
        allPlatforms = true;
    else if(beginsWith(argument, WINDOWS))
        platform = Data::Manager::WINDOWS;
    else if(beginsWith(argument, MACINTOSH))
        platform = Data::Manager::MACINTOSH;
    else if(beginsWith(argument, PLAYSTATION))
        platform = Data::Manager::PLAYSTATION;
    else {
        for(const std::string *option : VALUE_OPTIONS) {
            if(beginsWith(argument, *option)) {
                pending = *option;
                return PARSED;
            }
        }
        return SHOW_USAGE;
    }
    return PARSED;
}

void Options::takeValue(const std::string &value) {
    if(pending == ID)
        missionId = value;
    else if(pending == GLOBAL)
        globalPath = value;
    else if(pending == PATH)
        missionPath = value;
    else if(pending == WIDTH)
        width = toSize(pending, value);
    else
        height = toSize(pending, value);
}

}
