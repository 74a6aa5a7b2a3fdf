#include "FileWriter.h"

#include "utilities/Writing/FileSizeSignal.h"
#include "utilities/Writing/HeldSignals.h"
#include "utilities/Writing/PendingFile.h"

#include <atomic>
#include <cerrno>
#include <iostream>
#include <sstream>

namespace Utilities::Writing {

namespace {

std::atomic<unsigned int> failures{0};
std::atomic<unsigned int> written{0};

}

bool FileWriter::write(const std::string &path, const void *bytes, size_t size) {
    return writeTogether({File{path, bytes, size}});
}

bool FileWriter::write(const std::string &path, const std::string &text) {
    return write(path, text.data(), text.size());
}

bool FileWriter::write(const std::string &path, const std::function<bool(std::ostream &)> &fill) {
    std::ostringstream text;
    if(!fill(text) || !text)
        return false;
    return write(path, text.str());
}

namespace {

// Puts every file in place, and commits them; when one fails, those before
// it are undone: the index of the file that failed, with errno, or the
// count of files when all are in place.
size_t putAllInPlace(std::vector<PendingFile> &pending) {
    for(size_t i = 0; i < pending.size(); i++) {
        if(pending[i].putInPlace())
            continue;
        const int reason = errno;
        for(size_t j = i; j-- > 0;)
            pending[j].undo();
        errno = reason;
        return i;
    }
    for(PendingFile &file : pending)
        file.commit();
    return pending.size();
}

}

// Every file is made whole first; the writes in place go next, since they
// can still fail while every other file may yet stay as it was; the files
// are put in place last, one right after the other, each undone when a
// later one fails.
bool FileWriter::writeTogether(const std::vector<File> &files) {
    // A file size limit makes a write fail, as a full disk does, rather than end the process.
    FileSizeSignal::ignore();
    std::vector<PendingFile> pending(files.size());
    const auto fail = [&](size_t failed) {
        const int reason = errno;
        pending.clear();
        reportFailure(files[failed].path, reason);
        return false;
    };
    for(size_t i = 0; i < files.size(); i++) {
        if(!pending[i].prepare(files[i].path, files[i].bytes, files[i].size))
            return fail(i);
    }
    for(size_t i = 0; i < files.size(); i++) {
        if(!pending[i].writeInPlace())
            return fail(i);
    }
    // Meanwhile what stood at a target's name sits under a temporary name
    // that is listed for removal: a signal then would lose it, and leave a
    // group half new. The ending signals wait until every file is in place
    // or put back, not while the failure is said (standard error may block).
    size_t failed = files.size();
    int reason = 0;
    {
        HeldSignals held;
        failed = putAllInPlace(pending);
        if(failed < files.size()) {
            reason = errno;
            pending.clear();
        }
    }
    if(failed < files.size()) {
        reportFailure(files[failed].path, reason);
        return false;
    }
    written += static_cast<unsigned int>(files.size());
    return true;
}

void FileWriter::reportFailure(const std::string &path, int reason) {
    failures++;
    std::cerr << "Cannot write \"" << path << "\": " << WriteReason::describe(reason) << std::endl;
}

unsigned int FileWriter::getFailureCount() {
    return failures;
}

unsigned int FileWriter::getWrittenCount() {
    return written;
}

}
