#ifndef UTILITIES_WRITING_PENDING_NAMES_H
#define UTILITIES_WRITING_PENDING_NAMES_H

namespace Utilities::Writing {

// The names of files that a write has made and not yet put into place, kept
// where a signal handler can reach them, as git's tempfile list does: when
// SIGINT, SIGTERM or SIGHUP would end the process while one is listed, the
// handler removes it (relative to the folder it was made in) and the
// process then ends by that signal as it would have (the shell sees
// 128 + N). A signal that is ignored stays ignored, and one the program
// handles itself (SDL's quit event) is left to it, since the process goes
// on and each write removes its own files. The first remember sets the
// handlers up, by what each signal does then. Any thread may remember and
// forget; the list grows with the names pending. What stays: a file made
// in the moment before its name is listed, and the files of a process
// ended by SIGKILL or a crash.
class PendingNames {
public:
    // Lists name, a file in the folder open as folder (a descriptor that
    // stays open until forget). Returns a slot for forget; -1, with errno,
    // when the list could not take it (no memory, or no handler could be
    // set).
    static int remember(int folder, const char *name);
    // The file listed at slot now holds an earlier file of the user, swapped
    // aside while a group is renamed into place (it held new bytes until
    // then): a crash, which cannot wait for the group, leaves it.
    static void markEarlierFile(int slot);
    // Takes the slot off the list; the file itself is left alone.
    static void forget(int slot);
};

}

#endif // UTILITIES_WRITING_PENDING_NAMES_H
