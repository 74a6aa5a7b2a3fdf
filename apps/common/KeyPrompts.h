#ifndef APPS_COMMON_KEY_PROMPTS_H
#define APPS_COMMON_KEY_PROMPTS_H

#include "apps/common/FrameTimer.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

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
// A question is drawn when it first shows, when its text changes and when the
// window has lost its picture (shown, exposed, resized or restored), at most
// once every FrameTimer::FRAME_PACE; otherwise the asking waits for input and
// draws nothing, so that it leaves the processor idle.
class KeyPrompts {
public:
    // Results of setUpKeyBindings.
    static constexpr int BINDINGS_READ = 1;
    static constexpr int BINDINGS_SAVED = 2;
    static constexpr int WINDOW_CLOSED = 0;

    // The viewers' start-up step: reads "controls.json"; when that fails,
    // asks for the keys (unless options say not to) and writes the file with
    // the bindings made. BINDINGS_READ, BINDINGS_SAVED, or WINDOW_CLOSED when
    // the window has been closed (the file is then written all the same if
    // the read failed) and the viewer should end. The passes read the time
    // and wait for input through clock.
    static int setUpKeyBindings(Controls::System &system, Graphics::Environment &environment, Graphics::Text2DBuffer &text,
        const KeyPromptOptions &options, const FrameTimer &clock);

    // The prompts draw through the environment, print on text, take the
    // events through system and wait for them through clock; all four
    // outlive them.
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
    // Draws the question when a drawing is owed and the pace allows, takes
    // the events queued and, when none bound input or closed the window,
    // waits for the next one: until the owed drawing is due, or else for at
    // most FrameTimer::IDLE_WAIT. True when an event bound input.
    bool pass(const Controls::InputSet &set, Controls::Input &input);
    // Whether the window is to show the question for input of set again.
    bool drawingOwed(const Controls::InputSet &set, const Controls::Input &input) const;
    // The frame with the lines that ask for input of set.
    void draw(const Controls::InputSet &set, const Controls::Input &input);
    // The texts of the lines that ask for input of set, one after the other.
    std::string question(const Controls::InputSet &set, const Controls::Input &input) const;
    std::string cursorLine() const;
    void printLine(unsigned font, const glm::vec4 &colour, const glm::vec2 &position, const std::string &line);

    Controls::System &system;
    Graphics::Environment &environment;
    Graphics::Text2DBuffer &text;
    KeyPromptOptions options;
    const FrameTimer &clock;
    bool keepGoing;
    // The first pass draws at once.
    FrameTimer::Clock::time_point nextDrawing = FrameTimer::Clock::time_point::min();
    // The question the window shows, and whether the window is to be drawn
    // again for another reason than a new question.
    std::string drawnQuestion;
    bool pictureLost = false;
};

}

#endif // APPS_COMMON_KEY_PROMPTS_H
