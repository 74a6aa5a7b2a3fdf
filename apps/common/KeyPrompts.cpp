#include "apps/common/KeyPrompts.h"

#include "controls/System.h"
#include "graphics/Environment.h"
#include "graphics/Text2DBuffer.h"

namespace Apps::Common {

namespace {

const glm::vec4 SET_LINE_COLOUR(1.0f, 1.0f, 1.0f, 1.0f);
const glm::vec4 INPUT_LINE_COLOUR(1.0f, 0.25f, 0.25f, 1.0f);
const glm::vec4 CURSOR_LINE_COLOUR(1.0f, 1.0f, 0.0f, 1.0f);
constexpr unsigned CURSOR_LINE_FONT = 0;

// Pen positions of the lines, in pixels from the top-left corner.
const glm::vec2 SET_LINE_POSITION(0.0f, 0.0f);
const glm::vec2 INPUT_LINE_POSITION(0.0f, 20.0f);
const glm::vec2 CURSOR_LINE_POSITION(0.0f, 40.0f);

std::string quoted(const std::string &name) {
    return "\"" + name + "\"";
}

std::string setLine(const Controls::InputSet &set) {
    return "Input Set: " + quoted(set.getName());
}

std::string inputLine(const Controls::Input &input) {
    return "Enter a key for Input, " + quoted(input.getName());
}

}

int KeyPrompts::setUpKeyBindings(Controls::System &system, Graphics::Environment &environment, Graphics::Text2DBuffer &text,
    const KeyPromptOptions &options, const FrameTimer &clock) {
    if(system.readBindingFile() >= Controls::System::READ_DONE)
        return system.isQuit() ? WINDOW_CLOSED : BINDINGS_READ;
    KeyPrompts(system, environment, text, options, clock).run();
    // An unwritable working folder writes nothing, and the next start asks again.
    system.writeBindingFile();
    return system.isQuit() ? WINDOW_CLOSED : BINDINGS_SAVED;
}

KeyPrompts::KeyPrompts(Controls::System &system, Graphics::Environment &environment, Graphics::Text2DBuffer &text,
    const KeyPromptOptions &options, const FrameTimer &clock)
    : system(system), environment(environment), text(text), options(options), clock(clock), keepGoing(options.askForKeys) {}

int KeyPrompts::run() {
    int bound = 0;
    // The number of sets is read again for each, as the sets are the system's.
    for(std::size_t setIndex = 0; setIndex < system.amountOfInputSets(); setIndex++) {
        Controls::InputSet &set = *system.getInputSet(setIndex);
        for(unsigned index = 0; Controls::Input *input = set.getInput(index); index++) {
            if(keepGoing && ask(set, *input))
                bound++;
        }
    }
    return bound;
}

bool KeyPrompts::ask(const Controls::InputSet &set, Controls::Input &input) {
    bool bound;
    do {
        bound = pass(set, input);
    } while(!bound && keepGoing);
    return bound;
}

// Nothing changes on the screen while a question waits, so it is drawn
// only when the window would otherwise show something else: the question's
// first showing, a new question, a picture the display lost. A drawing owed
// within FRAME_PACE of the last one waits for its time, taking the events
// that come meanwhile; a key is taken as it comes, however much mouse motion
// came before it.
bool KeyPrompts::pass(const Controls::InputSet &set, Controls::Input &input) {
    if(drawingOwed(set, input) && clock.now() >= nextDrawing)
        draw(set, input);
    const int polled = system.pollBindingPrompt(input);
    keepGoing = !system.isQuit();
    if(polled == Controls::System::PROMPT_BOUND)
        return true;
    pictureLost = pictureLost || polled == Controls::System::PROMPT_SHOW_AGAIN;
    if(keepGoing)
        clock.waitForEvent(drawingOwed(set, input) ? nextDrawing - clock.now() : FrameTimer::IDLE_WAIT);
    return false;
}

bool KeyPrompts::drawingOwed(const Controls::InputSet &set, const Controls::Input &input) const {
    return pictureLost || question(set, input) != drawnQuestion;
}

void KeyPrompts::draw(const Controls::InputSet &set, const Controls::Input &input) {
    nextDrawing = clock.now() + FrameTimer::FRAME_PACE;
    drawnQuestion = question(set, input);
    pictureLost = false;
    showLines(set, input);
    environment.drawFrame();
    environment.advanceTime(0.0f);
    text.reset();
}

std::string KeyPrompts::question(const Controls::InputSet &set, const Controls::Input &input) const {
    std::string lines = setLine(set) + "\n" + inputLine(input);
    if(options.showCursorLine)
        lines += "\n" + cursorLine();
    return lines;
}

std::string KeyPrompts::cursorLine() const {
    return system.getCursorInputSet() != nullptr ? "One cursor is being used!" : "There is no cursor!";
}

void KeyPrompts::showLines(const Controls::InputSet &set, const Controls::Input &input) {
    printLine(options.setLineFont, SET_LINE_COLOUR, SET_LINE_POSITION, setLine(set));
    printLine(options.inputLineFont, INPUT_LINE_COLOUR, INPUT_LINE_POSITION, inputLine(input));
    if(options.showCursorLine)
        printLine(CURSOR_LINE_FONT, CURSOR_LINE_COLOUR, CURSOR_LINE_POSITION, cursorLine());
}

void KeyPrompts::printLine(unsigned font, const glm::vec4 &colour, const glm::vec2 &position, const std::string &line) {
    text.setFont(font);
    text.setColor(colour);
    text.setPosition(position);
    text.print(line);
}

}
