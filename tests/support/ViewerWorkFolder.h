#ifndef TESTS_SUPPORT_VIEWER_WORK_FOLDER_H
#define TESTS_SUPPORT_VIEWER_WORK_FOLDER_H

#include "ScratchFolder.h"

#include <string>

namespace Support {

// The working folder of a viewer run inside the test: a fresh folder holding
// the generated data folder (little-endian), the key-binding file
// "controls.json" with the given text and an empty export folder "out/".
// The process works in it while the object lives, since the viewers find
// their data and their key bindings relative to the working folder.
class ViewerWorkFolder {
public:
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
