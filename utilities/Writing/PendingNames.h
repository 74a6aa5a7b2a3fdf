#ifndef UTILITIES_WRITING_PENDING_NAMES_H
#define UTILITIES_WRITING_PENDING_NAMES_H

namespace Utilities::Writing {

// The names of files that a write has made and not yet put into place, kept
// where a signal handler can reach them, as git's tempfile list does: when a
// signal would end the process while one is listed (EndingSignals), the
// handler removes it (relative to the folder it was made in) and the
// process then ends by that signal as it would have (the shell sees
// 128 + N). The first remember sets the handlers up. Any thread may
// remember and forget; the list grows with the names pending. A child
// forked meanwhile inherits the list but removes only files of its own.
// What stays: a file made in the moment before its name is listed, unless
// the signals are held meanwhile (HeldSignals), an earlier file of the user
// swapped aside when a crash comes, and the files of a process ended by
// SIGKILL.
class PendingNames {
public:
    // Which files removeListed removes.
    enum Removal {
        EVERY_FILE,
        // A crash leaves the earlier files of the user (markEarlierFile).
        NEW_FILES_ONLY
    };

    // Lists name, a file in the folder open as folder (a descriptor that
    // stays open until forget). Returns a slot for forget; -1, with errno,
    // when the list could not take it (no memory, or no handler could be
    // set).
    static int remember(int folder, const char *name);
    // The file listed at slot holds, or is about to hold, an earlier file of
    // the user, swapped aside while a group is renamed into place (it held
    // new bytes until then): a crash, which cannot wait for the group, leaves
    // it.
    static void markEarlierFile(int slot);
    // The file listed at slot holds new bytes again (a swap that failed, or
    // was undone): a crash removes it as any other.
    static void markNewBytes(int slot);
    // Takes the slot off the list; the file itself is left alone.
    static void forget(int slot);
    // Removes the files that this process listed, for a signal handler that
    // then ends the process; the names stay listed. Async-signal-safe.
    static void removeListed(Removal removal);
};

}

#endif // UTILITIES_WRITING_PENDING_NAMES_H
