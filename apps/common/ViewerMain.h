#ifndef APPS_COMMON_VIEWER_MAIN_H
#define APPS_COMMON_VIEWER_MAIN_H

#include <functional>
#include <string>

namespace Apps::Common {

class ViewerOptions;

// How a viewer reports an exception that reached its main.
struct StopMessages {
    // Of an exception's text, the viewer prints its first line or all of it.
    enum class Text {
        FIRST_LINE,
        WHOLE
    };

    // The line begins with the program's name and ": stopped by an error: ".
    std::string program;
    Text text = Text::WHOLE;
    // The whole line for an exception of no standard type.
    std::string unknownError;
};

// The shell of both viewers' main: the command line, the usage text, and a
// last catch for what the start-up and the frame loop throw.
class ViewerMain {
public:
    // The viewers' exit statuses besides MissionLoader's failures: the
    // window was closed or the usage text asked for, the window could not be
    // attached, an exception stopped the viewer, an argument matched no
    // option. A script tells a mistyped option from a request for help by
    // the status.
    static constexpr int DONE = 0;
    static constexpr int NO_WINDOW = -40;
    static constexpr int STOPPED_BY_ERROR = 1;
    static constexpr int UNKNOWN_OPTION = 1;
    static constexpr int MISSING_VALUE = 1;

    // Parses the arguments after the program name into options, then runs
    // the viewer; its exit status. The usage text goes to standard output
    // and gives DONE for "--help" and "-h", UNKNOWN_OPTION for an argument
    // that matches no option and MISSING_VALUE for a value option that is
    // the last argument, either named in a line on standard error before
    // the usage text; the viewer does not run then. An exception is
    // reported in one line on standard error, once run has released what it
    // held, and gives STOPPED_BY_ERROR.
    static int run(
        int argc, char **argv, ViewerOptions &options, const StopMessages &messages, const std::function<int()> &viewer);
};

}

#endif // APPS_COMMON_VIEWER_MAIN_H
