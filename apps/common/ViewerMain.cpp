#include "apps/common/ViewerMain.h"

#include "apps/common/ViewerOptions.h"
#include "apps/common/ViewerUsage.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <vector>

namespace Apps::Common {

namespace {

[[noreturn]] void helpExit(std::ostream &stream) {
    ViewerUsage::print(stream);
    std::exit(ViewerMain::DONE);
}

std::string describe(const char *text, StopMessages::Text part) {
    const std::string whole = text;
    return part == StopMessages::Text::FIRST_LINE ? whole.substr(0, whole.find('\n')) : whole;
}

}

int ViewerMain::run(
    int argc, char **argv, ViewerOptions &options, const StopMessages &messages, const std::function<int()> &viewer) {
    try {
        if(options.parse(std::vector<std::string>(argv + 1, argv + argc)) != ViewerOptions::PARSED)
            helpExit(std::cout);
        return viewer();
    } catch(const std::exception &error) {
        std::cerr << messages.program << ": stopped by an error: " << describe(error.what(), messages.text) << std::endl;
    } catch(...) {
        std::cerr << messages.unknownError << std::endl;
    }
    return STOPPED_BY_ERROR;
}

}
