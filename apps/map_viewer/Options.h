#ifndef APPS_MAP_VIEWER_OPTIONS_H
#define APPS_MAP_VIEWER_OPTIONS_H

#include "apps/common/ViewerOptions.h"

#include <string>
#include <vector>

namespace Apps::MapViewer {

// The map viewer's command line: the options both viewers take, and the
// scope of the load pass ("--load-all", "--platform-all").
class Options : public Common::ViewerOptions {
public:
    // Every default: the Windows data of "pa_urban_jungle" at 640 by 480.
    Options() = default;

    // Throws std::invalid_argument naming the option for a "--width" or
    // "--height" value that is not a number or does not fit an int.
    int parse(const std::vector<std::string> &arguments) override;

    Common::MissionChoice missionChoice() const override;

    bool allPlatforms = false;
    // The catalogue loads the entries whose load priority is at most this.
    int loadLevel = 0;

private:
    int toNumber(const std::string &option, const std::string &value) const override;
};

}

#endif // APPS_MAP_VIEWER_OPTIONS_H
