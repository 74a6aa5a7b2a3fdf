#include "TemporaryFile.h"

#include "utilities/Writing/HeldSignals.h"
#include "utilities/Writing/PendingNames.h"
#include "utilities/Writing/WriteStep.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace Utilities::Writing {

namespace {

// What a temporary name adds to the target's: a dot and six letters.
constexpr size_t TEMPORARY_ENDING = 7;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The bytes of the UTF-8 character that lead begins; 0 for a byte that begins none.
size_t characterLength(unsigned char lead) {
    return lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
}

// The length at which name can be cut near length: between the characters
// of UTF-8 text, and at the very byte in a name that is not UTF-8 there (a
// Latin-1 name), which keeps a stem of its own.
size_t cutBetweenCharacters(const std::string &name, size_t length) {
    size_t start = length;
    while(start > 0 && length - start < 3 && isContinuation(static_cast<unsigned char>(name[start])))
        start--;
    const size_t character = characterLength(static_cast<unsigned char>(name[start]));
    return start < length && character > length - start ? start : length;
}

// The start of a temporary name for name in folder: the whole name when it
// leaves room for the ending in the folder's longest name, else the name cut
// short enough.
std::string temporaryStem(int folder, const std::string &name) {
    const long folderLongest = ::fpathconf(folder, _PC_NAME_MAX);
    const size_t longest = folderLongest > 0 ? static_cast<size_t>(folderLongest) : NAME_MAX;
    if(name.size() + TEMPORARY_ENDING <= longest)
        return name;
    const size_t length = longest > TEMPORARY_ENDING ? longest - TEMPORARY_ENDING : 0;
    return name.substr(0, cutBetweenCharacters(name, length));
}

std::string temporaryName(const std::string &stem) {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<size_t> letter(0, sizeof(LETTERS) - 2);
    std::string name = stem + ".";
    for(size_t i = 1; i < TEMPORARY_ENDING; i++)
        name += LETTERS[letter(random)];
    return name;
}

}

// Listed before any signal can end the process, and close-on-exec, so that
// a program started meanwhile does not hold it open.
bool TemporaryFile::make(int inFolder, const std::string &target, mode_t mode, const std::string &path, struct stat &made) {
    const std::string stem = temporaryStem(inFolder, target);
    HeldSignals held;
    for(int attempt = 0; attempt < 100; attempt++) {
        const std::string tried = temporaryName(stem);
        FileDescriptor opened(::openat(inFolder, tried.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if(!opened.isOpen() && errno == EEXIST)
            continue;
        if(!opened.isOpen())
            return false;
        folder = inFolder;
        name = tried;
        WriteStep::reach(WriteStep::CREATED, path);
        slot = PendingNames::remember(folder, name.c_str());
        if(slot < 0 || ::fstat(opened.get(), &made) != 0) {
            const int reason = errno;
            remove();
            errno = reason;
            return false;
        }
        device = made.st_dev;
        inode = made.st_ino;
        descriptor = std::move(opened);
        return true;
    }
    errno = EEXIST;
    return false;
}

bool TemporaryFile::close(bool done) {
    const int reason = errno;
    if(!descriptor.close() && done)
        return false;
    errno = reason;
    return done;
}

bool TemporaryFile::isMadeFile(const struct stat &status) const {
    return status.st_dev == device && status.st_ino == inode;
}

void TemporaryFile::holdsEarlierFile() {
    if(slot >= 0)
        PendingNames::markEarlierFile(slot);
}

void TemporaryFile::holdsNewBytes() {
    if(slot >= 0)
        PendingNames::markNewBytes(slot);
}

void TemporaryFile::release() {
    if(slot >= 0)
        PendingNames::forget(slot);
    slot = -1;
    name.clear();
}

void TemporaryFile::remove() {
    const int reason = errno;
    descriptor.close();
    if(!name.empty())
        ::unlinkat(folder, name.c_str(), 0);
    release();
    errno = reason;
}

}
