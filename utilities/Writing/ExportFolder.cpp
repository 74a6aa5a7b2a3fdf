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
    const ExportFolder *pinned = innermost;
    if(pinned == nullptr)
        return -1;
    const std::string &text = pinned->text;
    // Text that ends in no slash pins nothing: text + name would name a file beside it.
    if(!text.empty() && text.back() != '/')
        return -1;
    if(path.size() <= text.size() || path.compare(0, text.size(), text) != 0)
        return -1;
    name = path.substr(text.size());
    if(name.find('/') != std::string::npos || name == "." || name == "..")
        return -1;
    return pinned->folder.get();
}

}
