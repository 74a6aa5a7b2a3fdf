#ifndef APPS_MODEL_VIEWER_OPTIONS_H
#define APPS_MODEL_VIEWER_OPTIONS_H

#include "apps/common/ViewerOptions.h"

#include <string>
#include <vector>

namespace Apps::ModelViewer {

// The model viewer's command line: the options both viewers take, and the
// model type ("--type"), the first model ("--start") and the export folder
// ("--model-path").
class Options : public Common::ViewerOptions {
public:
    // The model type that stands the camera back, for the far larger terrain.
    static const std::string TERRAIN_TYPE;

    // Every default: the Windows data of "pa_urban_jungle" at 640 by 480,
    // from model 0 on, exported to the working folder.
    Options();

    // Throws a std::runtime_error naming the option for a "--width",
    // "--height" or "--start" value that is not a number or does not fit an int.
    int parse(const std::vector<std::string> &arguments) override;

    // Only chooses the camera's distance: TERRAIN_TYPE or any other.
    std::string modelType;
    int firstModel = 0;
    // Empty (the working folder), or ending with "/".
    std::string exportFolder;

private:
    int toNumber(const std::string &option, const std::string &value) const override;
    void setExportFolder(const std::string &value);
};

}

#endif // APPS_MODEL_VIEWER_OPTIONS_H
