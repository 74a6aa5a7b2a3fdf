#ifndef APPS_COMMON_KEY_PROMPTS_H
#define APPS_COMMON_KEY_PROMPTS_H

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <chrono>
#include <string>

namespace Controls {
class Input;
class InputSet;
class System;
}

namespace Graphics {
class Environment;
class Text2DBuffer;
}

namespace Apps::Common {

class FrameTimer;

// Where the viewers' key prompts differ.
struct KeyPromptOptions {
    // Font of the line naming the input set, and of the line naming the input.
    unsigned setLineFont = 0;
    unsigned inputLineFont = 0;
    // A third line tells whether a cursor set is in use.
    bool showCursorLine = true;
    // When false no key is asked for; a failed read still writes the file.
    bool askForKeys = true;

    static KeyPromptOptions forMapViewer() { return {0, 0, true, true}; }
    static KeyPromptOptions forModelViewer() { return {2, 5, false, true}; }
};

// Asks the user, in the window, for a key for every input of every keyboard
// set of the input system in turn. A key is taken when it is released; a key
// that an input already holds is refused. Closing the window stops the asking.
class KeyPrompts {
public:
    // Results of setUpKeyBindings.
    static constexpr int BINDINGS_READ = 1;
    static constexpr int BINDINGS_SAVED = 2;
    static constexpr int WINDOW_CLOSED = 0;

    // Between two passes, each of which handles at most one event: a longer
    // pause would let mouse motion queue up ahead of the keys.
    static constexpr std::chrono::nanoseconds PASS_PAUSE{40000};

    // The viewers' start-up step: reads "controls.json"; when that fails,
    // asks for the keys (unless options say not to) and writes the file with
    // the bindings made. BINDINGS_READ, BINDINGS_SAVED, or WINDOW_CLOSED when
    // the window has been closed (the file is then written all the same if
    // the read failed) and the viewer should end. The passes pause through clock.
    static int setUpKeyBindings(Controls::System &system, Graphics::Environment &environment, Graphics::Text2DBuffer &text,
        const KeyPromptOptions &options, const FrameTimer &clock);

    // The prompts draw through the environment, print on text, take the
    // events through system and pause through clock; all four outlive them.
    KeyPrompts(Controls::System &system, Graphics::Environment &environment, Graphics::Text2DBuffer &text,
        const KeyPromptOptions &options, const FrameTimer &clock);

    // Asks for every input in set order and index order; once the window is
    // closed the remaining inputs keep their bindings. Returns the number of inputs bound.
    int run();

    // Prints the lines that ask for a key for input of set on the text.
    void showLines(const Controls::InputSet &set, const Controls::Input &input);

    // False once asking has stopped: the window was closed, or options said not to ask.
    bool isGoingOn() const { return keepGoing; }

private:
    // Passes until input is bound or the window is closed; true when bound.
    bool ask(const Controls::InputSet &set, Controls::Input &input);
    // Shows the lines, takes at most one event, draws the frame and pauses.
    // True when the event bound input.
    bool pass(const Controls::InputSet &set, Controls::Input &input);
    void printLine(unsigned font, const glm::vec4 &colour, const glm::vec2 &position, const std::string &line);

    Controls::System &system;
    Graphics::Environment &environment;
    Graphics::Text2DBuffer &text;
    KeyPromptOptions options;
    const FrameTimer &clock;
    bool keepGoing;
};

}

#endif // APPS_COMMON_KEY_PROMPTS_H
