#ifndef CONTROLS_SYSTEM_H
#define CONTROLS_SYSTEM_H

#include "controls/CursorInputSet.h"
#include "controls/InputSet.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Controls {

// The process-wide input system: it owns the input sets, drains SDL's event
// queue into them once per frame and keeps the key bindings in the file
// "controls.json" in the working directory. It exists only while SDL's
// game-controller subsystem runs.
class System {
public:
    // Results of readBindingFile.
    static constexpr int READ_DONE = 1;
    static constexpr int READ_NOT_OPENED = 0;
    static constexpr int READ_NOT_JSON = -1;
    static constexpr int READ_WRONG_SUBSYSTEM = -2;
    static constexpr int READ_UNKNOWN_INPUT = -3;
    static constexpr int READ_NO_KEY = -4;
    static constexpr int READ_BAD_SET_OR_KEY = -5;

    // Results of writeBindingFile.
    static constexpr int WRITE_DONE = 1;
    static constexpr int WRITE_FAILED = -1;

    // Results of pollBindingPrompt.
    static constexpr int PROMPT_BOUND = 1;
    static constexpr int PROMPT_WAITING = 0;
    static constexpr int PROMPT_SHOW_AGAIN = 2;

    // The one system, created on the first call; null when SDL's
    // game-controller subsystem does not start (a later call tries again).
    static System *getSingleton();

    System(const System &) = delete;
    System &operator=(const System &) = delete;
    // Deletes the sets, stops the game-controller subsystem and lets
    // getSingleton create a new system.
    virtual ~System();

    // Appends a keyboard set, which the system then owns; null is ignored.
    void addInputSet(std::unique_ptr<InputSet> set);
    std::size_t amountOfInputSets() const { return inputSets.size(); }
    // The keyboard set at index in the order added, or null.
    InputSet *getInputSet(std::size_t index) const;

    // Stores the mouse set when none is stored yet; false (and set deleted)
    // when one was already stored or set is null.
    bool setCursorInputSet(std::unique_ptr<CursorInputSet> set);
    CursorInputSet *getCursorInputSet() const { return cursor.get(); }

    // True once SDL has reported a quit event; never reset.
    bool isQuit() const { return quit; }

    // Clears every changed flag, then polls every pending SDL event into the
    // inputs. The time is not used.
    void advanceTime(float seconds);

    // One pass of the key prompt for prompted, an unbound input of a keyboard
    // set: clears the keyboard sets' changed flags and takes the pending
    // events in order, up to the first that binds or quits. A released key
    // that no input holds binds prompted (PROMPT_BOUND); a key already held
    // marks its holder changed and is refused. A quit event sets the quit
    // flag. When nothing bound, the queue is then empty or the quit flag
    // set, and the result is PROMPT_SHOW_AGAIN when an event taken tells that
    // the window's picture is to be drawn again (the window was shown,
    // exposed, resized or restored) and the window is still open, else
    // PROMPT_WAITING. The viewers' key prompts call it once per pass.
    int pollBindingPrompt(Input &prompted);

    // Binds the keyboard sets' inputs that "controls.json" lists. Returns
    // READ_DONE, or the first failure met; inputs bound before it stay bound.
    int readBindingFile();
    // Replaces "controls.json" with the key bindings of the keyboard sets,
    // whole or not at all. Returns WRITE_DONE, or WRITE_FAILED after a line
    // on standard error naming the file and why (an older file stays).
    int writeBindingFile() const;

private:
    System();

    void handleCursorEvent(const SDL_Event &event);
    void handleKeyEvent(const SDL_Event &event);
    // Binds prompted to event when it is the release of a key no input
    // holds; true when it did.
    bool takePromptKey(const SDL_Event &event, Input &prompted);
    // The first input of the keyboard sets, in set and index order, whose
    // template holds key; null when none does.
    Input *findKeyHolder(SDL_Keycode key) const;
    void clearKeyboardChangedFlags();

    static System *singleton_p;

    bool quit;
    std::vector<std::unique_ptr<InputSet>> inputSets;
    std::unique_ptr<CursorInputSet> cursor;
};

}

#endif // CONTROLS_SYSTEM_H
