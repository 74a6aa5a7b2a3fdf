#ifndef UTILITIES_PENDING_NAMES_H
#define UTILITIES_PENDING_NAMES_H

namespace Utilities {

// The names of files that a write has made and not yet put into place, kept
// where a signal handler can reach them, as git's tempfile list does: when
// the process ends by SIGINT, SIGTERM or SIGHUP while one is listed, the
// handler removes it (relative to the folder it was made in) before the
// process ends by that signal as it would have.
class PendingNames {
public:
    // Lists name, a file in the folder open as folder (a descriptor that
    // stays open until forget). Returns a slot for forget; -1, with errno,
    // when the list could not take it.
    static int remember(int folder, const char *name);
    // Takes the slot off the list; the file itself is left alone.
    static void forget(int slot);
};

}

#endif // UTILITIES_PENDING_NAMES_H
