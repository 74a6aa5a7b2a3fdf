// Writes a data folder for the viewers, for trying them without game files.
#include "tests/support/mission/SampleData.h"
#include "utilities/FileSizeSignal.h"

#include <cstring>
#include <iostream>

int main(int argc, char **argv) {
    // A file size limit makes a write fail, named as any other, instead of ending the program.
    Utilities::FileSizeSignal::ignore();
    if(argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--big") != 0)) {
        std::cout << "Usage: " << argv[0] << " folder [--big]" << std::endl;
        return 2;
    }
    Utilities::Buffer::Endian endian = argc == 3 ? Utilities::Buffer::BIG : Utilities::Buffer::LITTLE;
    // Each file is whole or not there; a failure has given its line.
    return Support::SampleData::write(argv[1], endian) == Support::SampleData::WRITE_FAILED ? 1 : 0;
}
