#ifndef TESTS_SUPPORT_SCRATCH_FOLDER_H
#define TESTS_SUPPORT_SCRATCH_FOLDER_H

#include <string>
#include <vector>

namespace Support {

// A fresh, empty folder of its own below the system's temporary folder, made
// with mkdtemp (so only its owner may enter it), and removed with everything
// in it when the object goes. Unique for every object, so tests may run in
// parallel, in one process or in many.
class ScratchFolder {
public:
    // Throws std::system_error when the folder cannot be made.
    ScratchFolder();
    // The folder below parent instead, for a folder that another user must
    // reach (anyUserReaches).
    explicit ScratchFolder(const std::string &parent);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // The folder's path, ending in "/".
    const std::string &path() const { return folder; }
    // path() + name.
    std::string file(const std::string &name) const { return folder + name; }
    // The names of the files directly in the folder, or directly in the
    // folder of that name below it, sorted; empty when there is no such folder.
    std::vector<std::string> listFiles(const std::string &below = "") const;
    // The bytes of a file in the folder, or below it for a name with
    // folders in it; empty when it is missing.
    std::vector<unsigned char> read(const std::string &name) const;
    std::string readText(const std::string &name) const;
    // Writes the file anew with the bytes or the text; false when it could not.
    [[nodiscard]] bool write(const std::string &name, const std::vector<unsigned char> &bytes) const;
    [[nodiscard]] bool writeText(const std::string &name, const std::string &text) const;
    bool exists(const std::string &name) const;
    // Lets other users enter the folder and read it (mode 0755), for a test
    // that runs a program as another user in it; false when it could not.
    [[nodiscard]] bool letOthersIn() const;

    // A folder that every user may pass through to a scratch folder below it:
    // the system's temporary folder when every folder on its path lets
    // others in, else /tmp when that does; empty when neither does (TMPDIR
    // names a folder of mode 0700 and there is no /tmp).
    static std::string anyUserReaches();

private:
    std::string folder;
};

}

#endif // TESTS_SUPPORT_SCRATCH_FOLDER_H
