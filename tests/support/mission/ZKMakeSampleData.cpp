// Writes a data folder for the viewers, for trying them without game files.
#include "tests/support/mission/SampleData.h"
#include "tests/support/mission/SampleToolCommand.h"
#include "utilities/Writing/FileSizeSignal.h"

int main(int argc, char **argv) {
    // A file size limit makes a write fail, named as any other, instead of ending the program.
    Utilities::Writing::FileSizeSignal::ignore();
    const Support::SampleToolCommand command("folder", "Writes a data folder for the viewers into folder");
    // Each file is whole or not there; a failure has given its line.
    return command.run(argc, argv, [](const std::string &folder, Utilities::Buffer::Endian endian) {
        return Support::SampleData::write(folder, endian) != Support::SampleData::WRITE_FAILED;
    });
}
