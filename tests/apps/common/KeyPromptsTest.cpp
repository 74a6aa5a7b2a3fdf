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
#include "tests/support/viewer/TestClock.h"

#include <json/json.h>

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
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

// The prompts' overlay, which also notes when each frame was drawn: the
// prompts clear it once a frame, right after drawing.
class TimedText : public Support::RecordingText {
public:
    TimedText(Graphics::Text2DBuffer &drawn, const Support::TestClock &clock) : RecordingText(drawn), clock(clock) {}

    int reset() override {
        drawings.push_back(clock.now() - Support::TestClock::START);
        return RecordingText::reset();
    }

    // The clock's times of the frames drawn, from its start.
    Times drawings;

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

        previous = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path());
    }
    void TearDown() override {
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
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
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

// While nothing happens, each pass draws the question and waits for the
// next event until the next drawing is due, some 60 times a second, without
// pausing on its own.
TEST_F(KeyPromptsTest, WithoutInputEachPassDrawsAndWaitsOnePace) {
    clock.onWait([this](nanoseconds timeout) {
        if(clock.waits().size() == 5)
            push(SDL_QUIT);
        return timeout;
    });

    EXPECT_EQ(setUp(KeyPromptOptions::forMapViewer()), KeyPrompts::WINDOW_CLOSED);
    const nanoseconds pace = FrameTimer::FRAME_PACE;
    EXPECT_EQ(pace, milliseconds(17));
    EXPECT_EQ(clock.waits(), Times(5, pace));
    EXPECT_TRUE(clock.pauses().empty());
    EXPECT_EQ(timed->drawings, (Times{nanoseconds(0), pace, 2 * pace, 3 * pace, 4 * pace, 5 * pace}));
}

// Motion that comes every millisecond cuts each wait short, and each pass
// takes it, but the question is still drawn only once a pace; each wait
// lasts at most until the next drawing.
TEST_F(KeyPromptsTest, MouseMotionDoesNotDrawTheQuestionMoreOftenThanThePace) {
    clock.onWait([this](nanoseconds) {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.xrel = 1;
        if(clock.waits().size() <= 60)
            EXPECT_EQ(SDL_PushEvent(&motion), 1) << SDL_GetError();
        else
            push(SDL_QUIT);
        return milliseconds(1);
    });

    EXPECT_EQ(setUp(KeyPromptOptions::forMapViewer()), KeyPrompts::WINDOW_CLOSED);
    EXPECT_EQ(timed->drawings, (Times{milliseconds(0), milliseconds(17), milliseconds(34), milliseconds(51)}));
    ASSERT_EQ(clock.waits().size(), 61u);
    EXPECT_EQ(clock.waits()[0], milliseconds(17));
    EXPECT_EQ(clock.waits()[16], milliseconds(1));
    EXPECT_EQ(clock.waits()[17], milliseconds(17));
    EXPECT_TRUE(clock.pauses().empty());
}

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
