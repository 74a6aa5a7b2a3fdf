#ifndef TESTS_SUPPORT_TARGETS_H
#define TESTS_SUPPORT_TARGETS_H

#include "tests/support/files/ScratchFolder.h"

#include <string>
#include <vector>

namespace Support {

// Makes one kind of place to write to in the scratch folder, as a test's
// row describes it: "folder NAME", "file NAME TEXT", "link NAME TARGET",
// "fifo NAME", "socket NAME" or "device NAME MAJOR MINOR" (a character
// device, made only by root where the folder allows devices; false with
// EPERM otherwise). False, with errno, when it cannot be made.
bool makeTarget(const ScratchFolder &scratch, const std::string &what);

// The kind of what stands at path, its links not followed: "file", "link",
// "folder", "fifo", "socket", "device", or "missing".
std::string kindAt(const std::string &path);
// What stands at path, for comparing a folder before and after a write: a
// file with its text ("file TEXT"), a link with what it names ("link to
// TARGET"), or the kind of the rest.
std::string describeTarget(const std::string &path);
// Everything below the scratch folder, one "NAME: WHAT" line each, sorted.
std::vector<std::string> describeTree(const ScratchFolder &scratch);

}

#endif // TESTS_SUPPORT_TARGETS_H
