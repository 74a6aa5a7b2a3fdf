#include "apps/common/KeyPrompts.h"

#include "controls/CursorInputSet.h"
#include "controls/StandardInputSet.h"
#include "controls/System.h"
#include "graphics/Text2DBuffer.h"
#include "tests/graphics/FontFixture.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/graphics/OverlayCamera.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/viewer/RecordingText.h"
#include "tests/support/viewer/SwappedFrames.h"
#include "tests/support/viewer/TestClock.h"

#include <json/json.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Apps::Common::FrameTimer;
using Apps::Common::KeyPromptOptions;
using Apps::Common::KeyPrompts;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using Support::Rgb;
using Times = std::vector<nanoseconds>;

namespace {

const Rgb BLACK = {0, 0, 0};
const Rgb WHITE = {255, 255, 255};
const Rgb LIGHT_RED = {255, 63, 63};
const Rgb YELLOW = {255, 255, 0};

// Closes the window (an SDL_QUIT, as a user's close button gives) once the
// time has passed, unless stopped before. It stops on every way out of the
// scope it guards, a throw included, so its thread never outlives it.
class CloseWhenStillRunning {
public:
    explicit CloseWhenStillRunning(std::chrono::milliseconds time) : watchdog([this, time] { watch(time); }) {}
    ~CloseWhenStillRunning() { stop(); }
    CloseWhenStillRunning(const CloseWhenStillRunning &) = delete;
    CloseWhenStillRunning &operator=(const CloseWhenStillRunning &) = delete;

    // Ends the watch; true when the window was closed by it.
    bool stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        finished.notify_one();
        if(watchdog.joinable())
            watchdog.join();
        return closed;
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool stopped = false;
    bool closed = false;
    std::thread watchdog;

    void watch(std::chrono::milliseconds time) {
        std::unique_lock<std::mutex> lock(mutex);
        if(finished.wait_for(lock, time, [this] { return stopped; }))
            return;
        closed = true;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
};

// Marks the window events a test pushes. The display sends window events
// of its own (the fixture's window exposed when another test's window on the
// same display goes away, say), each of which asks for a drawing: only the
// marked ones reach the queue.
constexpr Uint32 PUSHED_WINDOW_EVENT = 0x5A4B5745;

int onlyPushedWindowEvents(void *, SDL_Event *event) {
    return event->type != SDL_WINDOWEVENT || event->window.windowID == PUSHED_WINDOW_EVENT;
}

SDL_Event windowEvent(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    event.window.windowID = PUSHED_WINDOW_EVENT;
    return event;
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return event;
}

SDL_Event motionEvent() {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = 1;
    return event;
}

// The prompts' overlay, which also notes when each frame was drawn: the
// prompts clear it once a frame, right after drawing.
class TimedText : public Support::RecordingText {
public:
    TimedText(Graphics::Text2DBuffer &drawn, const Support::TestClock &clock) : RecordingText(drawn), clock(clock) {}

    int reset() override {
        drawings.push_back(clock.now() - Support::TestClock::START);
        const int result = RecordingText::reset();
        asked.push_back(lineStarting("Enter a key for Input, "));
        return result;
    }

    // The clock's times of the frames drawn, from its start, and the line
    // of each that names the input asked for.
    Times drawings;
    std::vector<std::string> asked;

private:
    const Support::TestClock &clock;
};

// A window with six fonts, font k drawing every character as a 2 × 3 block k
// pixels right of the pen; an input system with the keyboard set "Player 1";
// each test runs in a scratch working folder, where "controls.json" goes.
class KeyPromptsTest : public Support::GLContextFixture {
protected:
    void SetUp() override {
        Support::GLContextFixture::SetUp();
        std::vector<Data::Mission::FontResource *> list;
        for(uint8_t k = 0; k < 6; k++) {
            fonts.push_back(Support::makeBlockFont(2, 3, k));
            ASSERT_NE(fonts.back(), nullptr);
            list.push_back(fonts.back().get());
        }
        ASSERT_EQ(Graphics::Text2DBuffer::loadFonts(*environment, list), 6);
        text.reset(Graphics::Text2DBuffer::alloc(*environment));
        camera = std::make_unique<Support::OverlayCamera>(*environment->getWindow(), *text);
        timed = std::make_unique<TimedText>(*text, clock);

        system = Controls::System::getSingleton();
        ASSERT_NE(system, nullptr) << SDL_GetError();
        system->addInputSet(std::make_unique<Controls::StandardInputSet>("Player 1"));
        player = system->getInputSet(0);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_SetEventFilter(onlyPushedWindowEvents, nullptr);

        previous = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path());
    }
    void TearDown() override {
        SDL_SetEventFilter(nullptr, nullptr);
        std::filesystem::current_path(previous);
        delete system;
        camera.reset();
        timed.reset();
        text.reset();
        Graphics::Text2DBuffer::loadFonts(*environment, {});
    }

    // Runs the key-binding step. Should it still be asking for keys after
    // 20 seconds, long after it has taken every event the test queued, the
    // window is closed for it (as a user would), so that the test fails
    // instead of waiting for keys nobody presses.
    int setUp(const KeyPromptOptions &options) {
        CloseWhenStillRunning watchdog(std::chrono::seconds(20));
        int result;
        {
            Support::OutputCapture quiet(std::cout);
            result = KeyPrompts::setUpKeyBindings(*system, *environment, *timed, options, timer);
        }
        EXPECT_FALSE(watchdog.stop()) << "still asking for keys after 20 seconds: the window was closed to end it";
        return result;
    }

    static void push(Uint32 type, SDL_Keycode key = SDLK_UNKNOWN) {
        SDL_Event event = keyEvent(type, key);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Whether the release of key is still queued, untaken; the display may
    // have queued events of its own beside it.
    static bool keyUpPending(SDL_Keycode key) {
        SDL_PumpEvents();
        SDL_Event events[64];
        const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_KEYUP, SDL_KEYUP);
        for(int i = 0; i < count; i++) {
            if(events[i].key.keysym.sym == key)
                return true;
        }
        return false;
    }

    static std::string readFile() {
        std::ifstream file("controls.json", std::ios::binary);
        std::ostringstream contents;
        contents << file.rdbuf();
        return contents.str();
    }
    // The keys the written file gives each input of "Player 1"; the set's
    // member is null when no input was bound.
    static std::map<std::string, std::string> writtenKeys(bool &setIsNull) {
        Json::Value root;
        std::istringstream contents(readFile());
        Json::CharReaderBuilder builder;
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(builder, contents, &root, &errors)) << errors;
        const Json::Value &set = root["ZarnockControl"]["InputSets"]["Player 1"];
        setIsNull = set.isNull();
        std::map<std::string, std::string> keys;
        for(const std::string &name : set.getMemberNames())
            keys[name] = set[name]["key"].asString();
        return keys;
    }

    // The frame that shows the prompt lines for input of "Player 1".
    Utilities::Image2D promptFrame(const KeyPromptOptions &options, const char *input) {
        KeyPrompts prompts(*system, *environment, *text, options, timer);
        prompts.showLines(*player, *player->getInput(input));
        const Utilities::Image2D frame = environment->drawAndReadFrame();
        text->reset();
        return frame;
    }

    std::vector<std::unique_ptr<Data::Mission::FontResource>> fonts;
    std::unique_ptr<Graphics::Text2DBuffer> text;
    std::unique_ptr<Support::OverlayCamera> camera;
    // The passes' pauses and waits, recorded and not waited for.
    Support::TestClock clock;
    std::unique_ptr<TimedText> timed;
    Controls::System *system = nullptr;
    Controls::InputSet *player = nullptr;
    Support::ScratchFolder scratch;
    std::filesystem::path previous;
    const Apps::Common::FrameTimer timer = clock.timer();
};

TEST_F(KeyPromptsTest, ReleasedFreeKeysBindInTurnUntilTheWindowCloses) {
    push(SDL_KEYDOWN, SDLK_c);
    push(SDL_KEYUP, SDLK_a);
    // Already held by the first input: refused, the second input still waits.
    push(SDL_KEYUP, SDLK_a);
    push(SDL_KEYDOWN, SDLK_b);
    push(SDL_KEYUP, SDLK_b);
    push(SDL_KEYDOWN, SDLK_d);
    push(SDL_QUIT);
    push(SDL_KEYUP, SDLK_e);

    EXPECT_EQ(setUp(KeyPromptOptions::forMapViewer()), KeyPrompts::WINDOW_CLOSED);
    EXPECT_TRUE(system->isQuit());
    bool setIsNull = true;
    EXPECT_EQ(writtenKeys(setIsNull), (std::map<std::string, std::string>{{"TOGGLE_COMMAND_LINE", "A"}, {"UP", "B"}}));
    EXPECT_EQ(player->getInput("DOWN")->getInternalData().eventTemplate.type, static_cast<Uint32>(SDL_USEREVENT));
    // The asking stopped at the close: the release after it was not taken.
    EXPECT_TRUE(keyUpPending(SDLK_e));
}

TEST_F(KeyPromptsTest, EveryInputBoundEndsTheAskingWithTheWindowOpen) {
    const SDL_Keycode keys[15] = {
        SDLK_a, SDLK_b, SDLK_c, SDLK_d, SDLK_e, SDLK_f, SDLK_g, SDLK_h, SDLK_i, SDLK_j, SDLK_k, SDLK_l, SDLK_m, SDLK_n, SDLK_o};
    for(SDL_Keycode key : keys)
        push(SDL_KEYUP, key);
    push(SDL_KEYUP, SDLK_p);

    EXPECT_EQ(setUp(KeyPromptOptions::forModelViewer()), KeyPrompts::BINDINGS_SAVED);
    EXPECT_FALSE(system->isQuit());
    EXPECT_TRUE(keyUpPending(SDLK_p));
    // Every key was queued: none was waited for, and the clock never moved on to the next drawing.
    EXPECT_TRUE(clock.waits().empty());
    EXPECT_TRUE(clock.pauses().empty());
    EXPECT_EQ(timed->drawings, Times{nanoseconds(0)});
    bool setIsNull = true;
    const auto written = writtenKeys(setIsNull);
    ASSERT_EQ(written.size(), 15u);
    EXPECT_EQ(written.at("TOGGLE_COMMAND_LINE"), "A");
    EXPECT_EQ(written.at("MAP"), "O");
    EXPECT_EQ(system->readBindingFile(), Controls::System::READ_DONE);
}

// While nothing happens the question is drawn once, when it shows, and the
// passes wait for input, each for IDLE_WAIT, and draw nothing: ten seconds
// of waiting are one frame.
TEST_F(KeyPromptsTest, WhileNothingHappensTheQuestionIsDrawnOnceAndThePassesWait) {
    clock.onWait([this](nanoseconds timeout) {
        if(clock.waits().size() == 40)
            push(SDL_QUIT);
        return timeout;
    });
    const unsigned long swaps = Support::SwappedFrames::count();

    EXPECT_EQ(setUp(KeyPromptOptions::forMapViewer()), KeyPrompts::WINDOW_CLOSED);
    EXPECT_EQ(FrameTimer::IDLE_WAIT, milliseconds(250));
    EXPECT_EQ(clock.waits(), Times(40, FrameTimer::IDLE_WAIT));
    EXPECT_EQ(clock.now() - Support::TestClock::START, std::chrono::seconds(10));
    EXPECT_TRUE(clock.pauses().empty());
    EXPECT_EQ(timed->drawings, Times{nanoseconds(0)});
    EXPECT_EQ(Support::SwappedFrames::count() - swaps, 1u) << "frames swapped";
}

// What the display sends at times of the test's clock while the questions
// wait, and the drawings that follow: the time of each from the start, and
// the input it asks for.
struct TimedEvent {
    milliseconds at;
    SDL_Event event;
};
struct Drawing {
    milliseconds at;
    std::string input;
};
struct DrawingCase {
    const char *name;
    std::vector<TimedEvent> events;
    std::vector<Drawing> drawings;
};
std::ostream &operator<<(std::ostream &out, const DrawingCase &test) {
    return out << test.name;
}

class KeyPromptsDrawingTest : public KeyPromptsTest, public testing::WithParamInterface<DrawingCase> {};

// A question is drawn when it first shows, when a key bound the input and
// the next one is asked for, and when the window lost its picture; never
// sooner than 17 ms after the last drawing, which waits for its time. Input
// that changes nothing on the screen draws nothing.
TEST_P(KeyPromptsDrawingTest, QuestionIsDrawnOnlyWhenTheWindowShowsSomethingElse) {
    std::vector<TimedEvent> events = GetParam().events;
    // The window is closed a second after the last event.
    SDL_Event close{};
    close.type = SDL_QUIT;
    events.push_back({(events.empty() ? milliseconds(0) : events.back().at) + std::chrono::seconds(1), close});
    size_t next = 0;
    // A wait ends at the time of the next event when that comes within its
    // time-out, with every event of that time pushed; else it lasts its time-out.
    clock.onWait([&](nanoseconds timeout) {
        const nanoseconds now = clock.now() - Support::TestClock::START;
        if(next == events.size() || events[next].at > now + timeout)
            return timeout;
        const milliseconds at = events[next].at;
        for(; next < events.size() && events[next].at == at; next++)
            EXPECT_EQ(SDL_PushEvent(&events[next].event), 1) << SDL_GetError();
        return std::max(nanoseconds(at) - now, nanoseconds(0));
    });
    const unsigned long swaps = Support::SwappedFrames::count();

    EXPECT_EQ(setUp(KeyPromptOptions::forMapViewer()), KeyPrompts::WINDOW_CLOSED);
    EXPECT_EQ(next, events.size()) << "the questions ended before every event came";
    Times times;
    std::vector<std::string> asked;
    for(const Drawing &drawing : GetParam().drawings) {
        times.push_back(drawing.at);
        asked.push_back(std::string("Enter a key for Input, \"") + drawing.input + "\"");
    }
    EXPECT_EQ(timed->drawings, times);
    EXPECT_EQ(timed->asked, asked);
    EXPECT_EQ(Support::SwappedFrames::count() - swaps, times.size()) << "frames swapped";
    EXPECT_TRUE(clock.pauses().empty());
}

const char FIRST[] = "TOGGLE_COMMAND_LINE";

INSTANTIATE_TEST_SUITE_P(Events, KeyPromptsDrawingTest,
    testing::Values(DrawingCase{"exposed", {{milliseconds(1000), windowEvent(SDL_WINDOWEVENT_EXPOSED)}},
                        {{milliseconds(0), FIRST}, {milliseconds(1000), FIRST}}},
        DrawingCase{"shown, resized, size changed and restored",
            {{milliseconds(1000), windowEvent(SDL_WINDOWEVENT_SHOWN)}, {milliseconds(2000), windowEvent(SDL_WINDOWEVENT_RESIZED)},
                {milliseconds(3000), windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)},
                {milliseconds(4000), windowEvent(SDL_WINDOWEVENT_RESTORED)}},
            {{milliseconds(0), FIRST}, {milliseconds(1000), FIRST}, {milliseconds(2000), FIRST}, {milliseconds(3000), FIRST},
                {milliseconds(4000), FIRST}}},
        DrawingCase{"exposed 5 ms after the first drawing", {{milliseconds(5), windowEvent(SDL_WINDOWEVENT_EXPOSED)}},
            {{milliseconds(0), FIRST}, {milliseconds(17), FIRST}}},
        // Each exposure taken while a drawing waits for its time adds none.
        DrawingCase{"exposed in a burst",
            {{milliseconds(1000), windowEvent(SDL_WINDOWEVENT_EXPOSED)},
                {milliseconds(1003), windowEvent(SDL_WINDOWEVENT_EXPOSED)},
                {milliseconds(1010), windowEvent(SDL_WINDOWEVENT_EXPOSED)},
                {milliseconds(1015), windowEvent(SDL_WINDOWEVENT_EXPOSED)}},
            {{milliseconds(0), FIRST}, {milliseconds(1000), FIRST}, {milliseconds(1017), FIRST}}},
        DrawingCase{"mouse motion, focus, moves, a key pressed and a key refused",
            {{milliseconds(100), motionEvent()}, {milliseconds(101), motionEvent()}, {milliseconds(102), motionEvent()},
                {milliseconds(200), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
                {milliseconds(200), windowEvent(SDL_WINDOWEVENT_ENTER)}, {milliseconds(300), windowEvent(SDL_WINDOWEVENT_MOVED)},
                {milliseconds(400), keyEvent(SDL_KEYDOWN, SDLK_a)},
                // Key code 0 is what the unbound inputs hold: refused.
                {milliseconds(500), keyEvent(SDL_KEYUP, SDLK_UNKNOWN)}, {milliseconds(600), windowEvent(SDL_WINDOWEVENT_LEAVE)},
                {milliseconds(600), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}},
            {{milliseconds(0), FIRST}}},
        DrawingCase{"a key that binds", {{milliseconds(1000), keyEvent(SDL_KEYUP, SDLK_a)}},
            {{milliseconds(0), FIRST}, {milliseconds(1000), "UP"}}},
        DrawingCase{"a key that binds 5 ms after the first drawing", {{milliseconds(5), keyEvent(SDL_KEYUP, SDLK_a)}},
            {{milliseconds(0), FIRST}, {milliseconds(17), "UP"}}},
        DrawingCase{"a key that binds, then exposed",
            {{milliseconds(1000), keyEvent(SDL_KEYUP, SDLK_a)}, {milliseconds(1500), windowEvent(SDL_WINDOWEVENT_EXPOSED)}},
            {{milliseconds(0), FIRST}, {milliseconds(1000), "UP"}, {milliseconds(1500), "UP"}}}),
    [](const testing::TestParamInfo<DrawingCase> &info) {
        // "a key that binds" is AKeyThatBinds.
        std::string name;
        bool wordStart = true;
        for(const char *c = info.param.name; *c != '\0'; c++) {
            if(std::isalnum(static_cast<unsigned char>(*c)))
                name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            wordStart = !std::isalnum(static_cast<unsigned char>(*c));
        }
        return name;
    });

// A key released behind a run of mouse motion is taken in the pass that
// finds it queued, and the close queued after it in the next input's pass:
// the question was drawn once and nothing was waited for.
TEST_F(KeyPromptsTest, KeyBehindMouseMotionIsTakenInOnePass) {
    for(int i = 0; i < 1000; i++) {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.xrel = 1;
        ASSERT_EQ(SDL_PushEvent(&motion), 1) << SDL_GetError();
    }
    push(SDL_KEYUP, SDLK_a);
    push(SDL_QUIT);

    EXPECT_EQ(setUp(KeyPromptOptions::forMapViewer()), KeyPrompts::WINDOW_CLOSED);
    bool setIsNull = true;
    EXPECT_EQ(writtenKeys(setIsNull), (std::map<std::string, std::string>{{"TOGGLE_COMMAND_LINE", "A"}}));
    EXPECT_TRUE(clock.waits().empty());
    EXPECT_EQ(timed->drawings, Times{nanoseconds(0)});
}

TEST_F(KeyPromptsTest, FileThatReadsIsNeitherAskedForNorRewritten) {
    {
        std::ofstream file("controls.json", std::ios::binary);
        file << R"({"ZarnockControl": {"subsystem": {"name": "Simple Direct Media Layer 2"},
                    "InputSets": {"Player 1": {"UP": {"key": "Up"}}}}})";
    }
    const std::string before = readFile();
    push(SDL_KEYUP, SDLK_a);

    EXPECT_EQ(setUp(KeyPromptOptions::forMapViewer()), KeyPrompts::BINDINGS_READ);
    EXPECT_EQ(readFile(), before);
    EXPECT_TRUE(keyUpPending(SDLK_a));
    EXPECT_EQ(player->getInput("UP")->getInternalData().eventTemplate.key.keysym.sym, SDLK_UP);
}

TEST_F(KeyPromptsTest, SkippedAskingStillWritesTheFile) {
    // A file of another back end does not read.
    {
        std::ofstream file("controls.json", std::ios::binary);
        file << R"({"ZarnockControl": {"subsystem": {"name": "Simple Direct Media Layer 3"}}})";
    }
    push(SDL_KEYUP, SDLK_a);
    KeyPromptOptions options = KeyPromptOptions::forModelViewer();
    options.askForKeys = false;

    EXPECT_EQ(setUp(options), KeyPrompts::BINDINGS_SAVED);
    EXPECT_TRUE(keyUpPending(SDLK_a));
    bool setIsNull = false;
    EXPECT_TRUE(writtenKeys(setIsNull).empty());
    EXPECT_TRUE(setIsNull);
}

TEST_F(KeyPromptsTest, MapViewerLinesAndTheCursorLine) {
    const Utilities::Image2D frame = promptFrame(KeyPromptOptions::forMapViewer(), "UP");
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 0, 0), WHITE));
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 1, 22), LIGHT_RED));
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 0, 40), YELLOW));
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 0, 43), BLACK));
    // "There is no cursor!" is 19 blocks of 3 pixels: it ends at x 55.
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 55, 41), YELLOW));
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 57, 41), BLACK));

    ASSERT_TRUE(system->setCursorInputSet(std::make_unique<Controls::CursorInputSet>("The Cursor")));
    const Utilities::Image2D withCursor = promptFrame(KeyPromptOptions::forMapViewer(), "UP");
    // "One cursor is being used!" runs past the window's edge.
    EXPECT_TRUE(Support::near(Support::pixelAt(withCursor, 57, 41), YELLOW));
}

TEST_F(KeyPromptsTest, ModelViewerLinesUseFontsTwoAndFiveAndNoCursorLine) {
    const Utilities::Image2D frame = promptFrame(KeyPromptOptions::forModelViewer(), "UP");
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 1, 0), BLACK));
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 2, 0), WHITE));
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 4, 20), BLACK));
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 5, 20), LIGHT_RED));
    for(unsigned short x = 0; x < 64; x++)
        ASSERT_TRUE(Support::near(Support::pixelAt(frame, x, 41), BLACK)) << x;
}

}
