// Writes the built-in sample mission file, for trying the tools without game files.
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/mission/SampleToolCommand.h"
#include "utilities/Writing/FileSizeSignal.h"

int main(int argc, char **argv) {
    // A file size limit makes a write fail, named as any other, instead of ending the program.
    Utilities::Writing::FileSizeSignal::ignore();
    const Support::SampleToolCommand command("output_path", "Writes the built-in sample mission file");
    // The file is whole or not there; a failure has given its line.
    return command.run(argc, argv, [](const std::string &path, Utilities::Buffer::Endian endian) {
        return Support::saveBytes(path, Support::makeSampleMission(endian));
    });
}
