#ifndef APPS_MAP_VIEWER_OPTIONS_H
#define APPS_MAP_VIEWER_OPTIONS_H

#include <string>
#include <vector>

namespace Apps::MapViewer {

// The map viewer's command line. An argument matches an option when it
// begins with the option's text; the options are tried in a fixed order and
// the first match acts. An option that takes a value takes the next argument,
// whatever it looks like.
class Options {
public:
    // Results of parse.
    static constexpr int PARSED = 1;
    static constexpr int SHOW_USAGE = 0;

    // What a width or height below 1 becomes.
    static constexpr int DEFAULT_WIDTH = 640;
    static constexpr int DEFAULT_HEIGHT = 480;

    // The mission id of a mission file given with "--path".
    static const std::string CUSTOM_MISSION_ID;

    // Every default: the Windows data of "pa_urban_jungle" at 640 by 480.
    Options();

    // Reads the arguments after the program name. SHOW_USAGE for "--help",
    // "-h" or an argument that matches no option. Throws std::invalid_argument
    // naming the option for a "--width" or "--height" value that is not a
    // number or does not fit an int.
    int parse(const std::vector<std::string> &arguments);

    std::string missionId;
    std::string globalPath;
    std::string missionPath;
    // Data::Manager's platform index: 0 Macintosh, 1 PlayStation, 2 Windows.
    int platform;
    bool allPlatforms = false;
    // The catalogue loads the entries whose load priority is at most this.
    int loadLevel = 0;
    // The window size in pixels once parse is done.
    int width = 0;
    int height = 0;

private:
    // Acts on one argument that is not a pending option's value; SHOW_USAGE
    // when it matches no option.
    int takeOption(const std::string &argument);
    void takeValue(const std::string &value);

    std::string pending;
};

}

#endif // APPS_MAP_VIEWER_OPTIONS_H
