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
        // A link to a regular file has been followed by the kernel; the
        // folder of its end is not yet open.
        LINK_FOLLOWED,
        // The temporary file is made, and not yet listed as pending; the
        // ending signals are held.
        CREATED,
        // The temporary file is made and listed, with no byte in it yet.
        MADE,
        // The temporary file holds every byte, its owner and its mode, and
        // is closed; it is not yet renamed into place.
        FILLED,
        // The file is renamed into place; the names it was made under are
        // still listed as pending.
        PLACED,
        // An earlier file of a group is swapped aside, under the temporary
        // name, for the new bytes; the ending signals are held until the
        // group is whole or put back.
        SWAPPED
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
