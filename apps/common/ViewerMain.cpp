#include "apps/common/ViewerMain.h"

#include "apps/common/ViewerOptions.h"
#include "apps/common/ViewerUsage.h"

#include <exception>
#include <iostream>
#include <vector>

namespace Apps::Common {

namespace {

// The usage text, then the status of the parse result that asked for it. A
// mistyped option, or a value option without its value, is named first:
// the usage text alone does not say which argument was wrong, and an
// option may match by its prefix ("-width" is "-w"), leaving the next
// argument to match nothing.
int showUsage(std::ostream &stream, int parsed, const ViewerOptions &options, const StopMessages &messages) {
    if(parsed == ViewerOptions::UNKNOWN_OPTION)
        std::cerr << messages.program << ": no option matches \"" << options.unknownArgument << "\"" << std::endl;
    else if(parsed == ViewerOptions::MISSING_VALUE)
        std::cerr << messages.program << ": \"" << options.valuelessOption << "\" needs a value after it" << std::endl;
    ViewerUsage::print(stream);
    if(parsed == ViewerOptions::SHOW_USAGE)
        return ViewerMain::DONE;
    return parsed == ViewerOptions::MISSING_VALUE ? ViewerMain::MISSING_VALUE : ViewerMain::UNKNOWN_OPTION;
}

std::string describe(const char *text, StopMessages::Text part) {
    const std::string whole = text;
    return part == StopMessages::Text::FIRST_LINE ? whole.substr(0, whole.find('\n')) : whole;
}

}

int ViewerMain::run(
    int argc, char **argv, ViewerOptions &options, const StopMessages &messages, const std::function<int()> &viewer) {
    try {
        const int parsed = options.parse(std::vector<std::string>(argv + 1, argv + argc));
        if(parsed != ViewerOptions::PARSED)
            return showUsage(std::cout, parsed, options, messages);
        return viewer();
    } catch(const std::exception &error) {
        std::cerr << messages.program << ": stopped by an error: " << describe(error.what(), messages.text) << std::endl;
    } catch(...) {
        std::cerr << messages.unknownError << std::endl;
    }
    return STOPPED_BY_ERROR;
}

}
