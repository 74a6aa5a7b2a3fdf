/*
 * Holds a chunk of any tag as an undecoded payload: it reports the tag and extension it was built
 * with, never parses, and can pin one export file name to a single index.
 */
#include "UnkResource.h"

namespace Data::Mission {

UnkResource::UnkResource(uint32_t tag, const std::string &extension) : extension(extension), tag(tag) {}

UnkResource::~UnkResource() {}

std::string UnkResource::getFileExtension() const {
    return extension;
}

uint32_t UnkResource::getResourceTagID() const {
    return tag;
}

std::string UnkResource::getFullName(unsigned int index) const {
    // Only the kept index gets the kept name; every other index falls back to the base name.
    if(hasKeptName && index == keptIndex)
        return keptName;
    return Resource::getFullName(index);
}

void UnkResource::keepFullName(unsigned int index, const std::string &name) {
    hasKeptName = true;
    keptIndex = index;
    keptName = name;
}

bool UnkResource::parse(const ParseSettings &) {
    return false;
}

Resource *UnkResource::duplicate() const {
    // The copy starts without a kept name.
    return new UnkResource(tag, extension);
}

}
