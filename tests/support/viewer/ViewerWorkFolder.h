#ifndef TESTS_SUPPORT_VIEWER_WORK_FOLDER_H
#define TESTS_SUPPORT_VIEWER_WORK_FOLDER_H

#include "tests/support/files/ScratchFolder.h"

#include <string>

namespace Support {

// The working folder of a viewer run inside the test: a fresh folder filled
// as fill says, in which the process works while the object lives, since
// the viewers find their data and their key bindings relative to the
// working folder.
class ViewerWorkFolder {
public:
    // Below the working folder.
    static constexpr const char *BINDING_FILE = "controls.json";
    static constexpr const char *EXPORT_FOLDER = "out";

    // Fills folder with what a viewer runs on: the generated data folder
    // (little-endian), the key-binding file with the given text and an empty
    // export folder. Empty when done, else what failed.
    static std::string fill(const ScratchFolder &folder, const std::string &bindings);

    explicit ViewerWorkFolder(const std::string &bindings);
    ~ViewerWorkFolder();
    ViewerWorkFolder(const ViewerWorkFolder &) = delete;
    ViewerWorkFolder &operator=(const ViewerWorkFolder &) = delete;

    // Empty when the folder is ready and the process works in it, else what failed.
    const std::string &error() const { return failure; }
    const ScratchFolder &folder() const { return scratch; }

private:
    ScratchFolder scratch;
    std::string previous;
    std::string failure;
};

}

#endif // TESTS_SUPPORT_VIEWER_WORK_FOLDER_H
