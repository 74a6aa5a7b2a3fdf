#include "ExportFolder.h"

#include "utilities/Writing/PathWalk.h"

namespace Utilities::Writing {

thread_local ExportFolder *ExportFolder::innermost = nullptr;

ExportFolder::ExportFolder(const std::string &text) : text(text) {
    reason = PathWalk::toFolder(text, folder);
    if(reason != 0)
        return;
    outer = innermost;
    innermost = this;
}

ExportFolder::~ExportFolder() {
    if(reason == 0)
        innermost = outer;
}

int ExportFolder::holding(const std::string &path, std::string &name) {
    // An inner export's folder does not hide an outer one's.
    for(const ExportFolder *pinned = innermost; pinned != nullptr; pinned = pinned->outer) {
        if(pinned->holdsName(path, name))
            return pinned->folder.get();
    }
    return -1;
}

bool ExportFolder::holdsName(const std::string &path, std::string &name) const {
    // Text that ends in no slash pins nothing: text + name would name a file beside it.
    if(!text.empty() && text.back() != '/')
        return false;
    if(path.size() <= text.size() || path.compare(0, text.size(), text) != 0)
        return false;
    name = path.substr(text.size());
    return name.find('/') == std::string::npos && name != "." && name != "..";
}

}
