#ifndef UTILITIES_WRITING_WRITE_STEP_H
#define UTILITIES_WRITING_WRITE_STEP_H

#include <functional>
#include <string>

namespace Utilities::Writing {

// The points between the steps of one file's write, where a test may change
// what the writer meets next, as another process could meanwhile (swap a
// folder, send a signal). Nothing is called while no hook is set.
class WriteStep {
public:
    enum Point {
        // The target is judged and its folder open; nothing is made yet.
        JUDGED,
        // The temporary file is made, and not yet listed as pending; the
        // ending signals are held.
        CREATED,
        // The temporary file is made and listed, with no byte in it yet.
        MADE,
        // The temporary file holds every byte; its owner and mode are not
        // yet given, and it is open.
        WRITTEN,
        // The temporary file holds every byte, its owner and its mode, and
        // is closed; it is not yet renamed into place.
        FILLED,
        // What stood at the target's name (an earlier file, or whatever
        // came there meanwhile) is swapped aside under the temporary name
        // and not yet checked; signals wait.
        SWAPPED,
        // The file is in place; its temporary name is still listed as
        // pending, and signals wait.
        PLACED
    };
    // Called at each point with the path as the caller gave it.
    using Hook = std::function<void(Point point, const std::string &path)>;

    // Sets the hook, or clears it when empty. For tests; not thread-safe.
    static void setHook(Hook hook);
    static void reach(Point point, const std::string &path) {
        if(hook)
            hook(point, path);
    }

private:
    static inline Hook hook;
};

}

#endif // UTILITIES_WRITING_WRITE_STEP_H
