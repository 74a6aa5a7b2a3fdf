#ifndef APPS_COMMON_VIEWER_OPTIONS_H
#define APPS_COMMON_VIEWER_OPTIONS_H

#include "apps/common/MissionLoader.h"
#include "apps/common/OptionParser.h"

#include <string>
#include <vector>

namespace Apps::Common {

// What both viewers' command lines set, and the options that set it. Each
// viewer's Options adds its own options to these, in the order its parse
// tries them.
class ViewerOptions {
public:
    // Results of parse.
    static constexpr int PARSED = OptionParser::PARSED;
    static constexpr int SHOW_USAGE = OptionParser::SHOW_USAGE;
    static constexpr int UNKNOWN_OPTION = OptionParser::UNKNOWN_OPTION;
    static constexpr int MISSING_VALUE = OptionParser::MISSING_VALUE;

    // What a width or height below 1 becomes.
    static constexpr int DEFAULT_WIDTH = 640;
    static constexpr int DEFAULT_HEIGHT = 480;

    virtual ~ViewerOptions() = default;

    // Reads the arguments after the program name. SHOW_USAGE for "--help"
    // or "-h", UNKNOWN_OPTION for an argument that matches no option,
    // MISSING_VALUE for a value option with no argument after it; throws
    // the viewer's own exception, naming the option, for a number option's
    // value that is not a number or does not fit an int.
    virtual int parse(const std::vector<std::string> &arguments) = 0;

    // The mission to load, as the options name it.
    virtual MissionChoice missionChoice() const;

    // The argument that matched no option, once parse gave UNKNOWN_OPTION.
    std::string unknownArgument;
    // The value option, as given, that had no value, once parse gave MISSING_VALUE.
    std::string valuelessOption;

    std::string missionId;
    std::string globalPath;
    std::string missionPath;
    // Data::Manager's platform index: 0 Macintosh, 1 PlayStation, 2 Windows.
    int platform;
    // The window size in pixels.
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;

protected:
    // Every default: the Windows data of "pa_urban_jungle".
    ViewerOptions();

    // "--help" and "-h".
    static void addUsageOptions(OptionParser &parser);
    // "-w", "-m" and "-p".
    void addPlatformOptions(OptionParser &parser);
    // "--id", "--global" and "--path".
    void addMissionOptions(OptionParser &parser);
    // "--width" and "--height", read with toNumber.
    void addSizeOptions(OptionParser &parser);
    // Parses the arguments with parser; once parsed, a size below 1 becomes
    // the default. The parser's result.
    int finish(OptionParser &parser, const std::vector<std::string> &arguments);

    // The value of a number option; throws the viewer's exception when
    // OptionParser::toInt reads no int from it.
    virtual int toNumber(const std::string &option, const std::string &value) const = 0;
};

}

#endif // APPS_COMMON_VIEWER_OPTIONS_H
