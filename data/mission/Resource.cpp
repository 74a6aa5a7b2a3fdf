/*
 * Implements the shared behaviour of every resource type. The copy constructor gives the copy its
 * own header and data Buffer objects, built by Buffer's copy constructor, or none where the source
 * has none. The virtual defaults describe a type with no export: write returns -1, there are no
 * switches and no export files, and genResourceByType returns a duplicate. Damage notes keep only
 * the first note of a parse, hasSwitch checks a write's lookup against the declared switches, and
 * operator< gives resources a total order for sorting.
 */
#include "Resource.h"

#include <algorithm>
#include <cassert>

namespace Data::Mission {

namespace {

// Matches whole elements only; each std::string is compared with the C string.
bool contains(const std::vector<std::string> &list, const char *name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A null buffer copies to null, so a resource without a buffer copies to one without.
std::unique_ptr<Utilities::Buffer> copyOf(const Utilities::Buffer *buffer) {
    return buffer != nullptr ? std::make_unique<Utilities::Buffer>(*buffer) : nullptr;
}

}

Resource::Resource() : index(-1), indexWithinTag(-1), offset(0), resourceID(0) {}

Resource::Resource(const Resource &other)
    : header(copyOf(other.header.get())), data(copyOf(other.data.get())), index(other.index),
      indexWithinTag(other.indexWithinTag), offset(other.offset), resourceID(other.resourceID) {}

Resource::~Resource() {}

std::string Resource::getFullName(unsigned int index) const {
    return getFileExtension() + "_" + std::to_string(index);
}

// A null header is read as an empty one, so it fails like a header shorter than 22 bytes (5 × 4 +
// 2).
void Resource::processHeader(const ParseSettings &settings) {
    // Five 32-bit words and two bytes common to every header; nothing in them is used.
    Utilities::Buffer::Reader reader = header != nullptr ? header->getReader() : Utilities::Buffer::Reader(nullptr, 0);
    for(int i = 0; i < 5; i++)
        reader.readU32(settings.endian);
    reader.readU8();
    reader.readU8();
}

// Both buffers are ignored; the result is a copy of this resource, of its own type.
Resource *Resource::genResourceByType(const Utilities::Buffer &, const Utilities::Buffer &) const {
    return duplicate();
}

int Resource::write(const char *, const std::vector<std::string> &) const {
    return -1;
}

std::vector<std::string> Resource::getExportSwitches() const {
    return {};
}

bool Resource::hasExportFiles() const {
    return false;
}

// Later notes are dropped, so the order in which a parse checks things decides which damage is
// reported.
void Resource::noteDamage(const std::string &what) {
    if(damage.empty())
        damage = what;
}

bool Resource::hasSwitch(const std::vector<std::string> &arguments, const char *name) const {
    // The container's list of known switches is gathered from the
    // declarations, so a switch read but not declared would be called unknown.
    assert(contains(getExportSwitches(), name));
    return contains(arguments, name);
}

void Resource::setMemory(const Utilities::Buffer *newHeader, const Utilities::Buffer *newData) {
    // The pointer test skips a needless copy when the resource's own buffer is passed back in.
    if(newHeader != header.get())
        header = copyOf(newHeader);
    if(newData != data.get())
        data = copyOf(newData);
}

void Resource::setMemory(std::unique_ptr<Utilities::Buffer> newHeader, std::unique_ptr<Utilities::Buffer> newData) {
    header = std::move(newHeader);
    data = std::move(newData);
}

// Resources with sizes 4 and 8 order by size alone, whatever their bytes are; equal bytes make
// neither less than the other.
bool operator<(const Resource &left, const Resource &right) {
    if(left.getResourceTagID() != right.getResourceTagID())
        return left.getResourceTagID() < right.getResourceTagID();
    const Utilities::Buffer *leftData = left.getData();
    const Utilities::Buffer *rightData = right.getData();
    // The same pointer, including two nulls, is never less than itself, which keeps the order
    // strict.
    if(leftData == rightData)
        return false;
    if(leftData == nullptr)
        return true;
    if(rightData == nullptr)
        return false;
    if(leftData->getByteAmount() != rightData->getByteAmount())
        return leftData->getByteAmount() < rightData->getByteAmount();
    const std::vector<uint8_t> &a = leftData->getVector();
    const std::vector<uint8_t> &b = rightData->getVector();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

}
