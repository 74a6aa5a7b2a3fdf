#ifndef UTILITIES_WRITING_EXPORT_FOLDER_H
#define UTILITIES_WRITING_EXPORT_FOLDER_H

#include "utilities/Writing/FileDescriptor.h"

#include <string>

namespace Utilities::Writing {

// The folder of one export, opened once when the export starts and held
// while it lives: every write of this thread to a path that is the
// export's folder text followed by one plain name lands in this very
// folder, or fails, whatever is swapped in meanwhile at the folder's name or
// above it. Exports that build their paths from other text, and every
// other write, walk their paths as before. Pinned folders nest; the
// innermost that holds a path is the one it lands in.
class ExportFolder {
public:
    // Opens the folder that text names ("" is the working folder), as the
    // writer walks a path; the paths it pins are text followed by a name,
    // where text is "" or ends in "/".
    explicit ExportFolder(const std::string &text);
    ~ExportFolder();
    ExportFolder(const ExportFolder &) = delete;
    ExportFolder &operator=(const ExportFolder &) = delete;

    // 0 when the folder is open and pinned; else why it could not be opened
    // (an error number, or a WriteReason), and nothing is pinned.
    int getReason() const { return reason; }

    // The descriptor of the innermost folder of this thread that path lies
    // in as its text and one plain name (no slash, not "." or ".."), with
    // that name; -1 when there is none.
    static int holding(const std::string &path, std::string &name);

private:
    // Whether path is this folder's text and one plain name, and that name.
    bool holdsName(const std::string &path, std::string &name) const;

    std::string text;
    FileDescriptor folder;
    int reason = 0;
    ExportFolder *outer = nullptr;
    static thread_local ExportFolder *innermost;
};

}

#endif // UTILITIES_WRITING_EXPORT_FOLDER_H
