/*
 * Builds the model viewer's parser from the shared usage, platform, mission and size options, adds
 * its own "--type", "--start" and "--model-path" values, and lets finish parse the arguments
 * through it. The "--start" value goes through toNumber, which turns a value that cannot be read
 * as an int into a BadOptionValue naming the option and value. The export folder is normalised to
 * end with "/" unless it is empty.
 */
#include "apps/model_viewer/Options.h"

#include "data/mission/ObjResource.h"

#include <stdexcept>

namespace Apps::ModelViewer {

namespace {

const std::string START = "--start";

// A number option's value that std::stoi cannot read.
class BadOptionValue : public std::runtime_error {
public:
    BadOptionValue(const std::string &option, const std::string &value)
        : std::runtime_error("the value \"" + value + "\" of " + option + " is not a number that fits an int") {}
};

}

const std::string Options::TERRAIN_TYPE = "til";

// The model type defaults to the ObjResource file extension.
Options::Options() : modelType(Data::Mission::ObjResource::FILE_EXTENSION) {}

int Options::parse(const std::vector<std::string> &arguments) {
    Common::OptionParser parser;
    addUsageOptions(parser);
    addPlatformOptions(parser);
    addMissionOptions(parser);
    parser.addValue("--type", [this](const std::string &value) { modelType = value; });
    parser.addValue(START, [this](const std::string &value) { firstModel = toNumber(START, value); });
    parser.addValue("--model-path", [this](const std::string &value) { setExportFolder(value); });
    addSizeOptions(parser);
    return finish(parser, arguments);
}

int Options::toNumber(const std::string &option, const std::string &value) const {
    const std::optional<int> number = Common::OptionParser::toInt(value);
    if(!number)
        throw BadOptionValue(option, value);
    return *number;
}

void Options::setExportFolder(const std::string &value) {
    exportFolder = value;
    // "models" becomes "models/"; an empty value stays empty, so the file name alone is used as
    // the path.
    if(!value.empty() && value.back() != '/')
        exportFolder += '/';
}

}
