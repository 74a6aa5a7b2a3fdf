/*
 * Tests how Controls::System reads and writes its binding file, "controls.json", found relative to
 * the current folder. The fixture moves into a fresh scratch folder before each test and back out
 * afterwards, so every test sees only the file it wrote itself. Separate tests check the written
 * layout, a read-back into a new system, and the read and write failure codes. A parameterised
 * suite maps one file text per case to the code readBindingFile must return.
 */
#include "controls/System.h"

#include "tests/controls/SystemFixture.h"
#include "tests/support/process/ChildProcess.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <unistd.h>

using Controls::System;

namespace {

// A file of the right back end whose "InputSets" member is sets.
std::string withSets(const std::string &sets) {
    // The header the reader checks before any set: the table below shows that a wrong or
    // non-string name, a missing "subsystem" or one that is not an object all give
    // READ_WRONG_SUBSYSTEM.
    return R"({"ZarnockControl": {"subsystem": {"name": "Simple Direct Media Layer 2", "major": 1, "minor": 0},
               "InputSets": )" +
        sets + "}}";
}

// Runs each test inside a scratch folder, where "controls.json" is looked for.
class SystemBindingFileTest : public Support::SystemFixture {
protected:
    // The base SetUp runs first, so the system and "Player 1" exist before the folder changes;
    // TearDown undoes the steps in reverse, restoring the folder before the base deletes the
    // system.
    void SetUp() override {
        SystemFixture::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path());
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        SystemFixture::TearDown();
    }

    // Binary mode writes the text byte for byte, so a cut-short file really ends where the test
    // cut it.
    static void writeFile(const std::string &text) {
        std::ofstream file("controls.json", std::ios::binary);
        file << text;
    }
    static std::string readFile() {
        std::ifstream file("controls.json", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Built with the fixture object, before SetUp runs, so its folder already exists when SetUp
    // moves into it.
    Support::ScratchFolder scratch;
    std::filesystem::path previous;
};

// Only UP is named, so UP gets a key-up template with state 1 and a zero timestamp and mod, while
// every other input keeps the type an unbound one holds.
TEST_F(SystemBindingFileTest, FileListingOnlyUpBindsOnlyUp) {
    writeFile(withSets(R"({"Player 1": {"UP": {"key": "Up"}}})"));
    const std::string before = readFile();
    EXPECT_EQ(system->readBindingFile(), System::READ_DONE);
    const SDL_Event &up = bindingOf("UP");
    EXPECT_EQ(up.type, static_cast<Uint32>(SDL_KEYUP));
    EXPECT_EQ(up.key.keysym.sym, SDLK_UP);
    EXPECT_EQ(up.key.keysym.scancode, SDL_SCANCODE_UP);
    EXPECT_EQ(up.key.state, 1);
    EXPECT_EQ(up.key.timestamp, 0u);
    EXPECT_EQ(up.key.keysym.mod, 0);
    // Walks the inputs until getInput returns null past the last index.
    for(unsigned int index = 0; const Controls::Input *input = player->getInput(index); index++) {
        if(input->getName() != "UP") {
            EXPECT_EQ(input->getInternalData().eventTemplate.type, 0x8000u) << input->getName();
        }
    }
    // Reading must not rewrite the file: its bytes are compared with what was there before the
    // read.
    EXPECT_EQ(readFile(), before);
}

// Only bound inputs are written, each as an object with the single member "key" holding SDL's name
// for the key, such as "Up", "A" or "Space".
TEST_F(SystemBindingFileTest, WrittenFileHasTheLayoutAndReadsBack) {
    bindKey(*player->getInput("UP"), SDLK_UP);
    bindKey(*player->getInput("ACTION"), SDLK_a);
    bindKey(*player->getInput("JUMP"), SDLK_SPACE);
    ASSERT_EQ(system->writeBindingFile(), System::WRITE_DONE);

    Json::Value root;
    std::istringstream text(readFile());
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &root, nullptr));
    const Json::Value &subsystem = root["ZarnockControl"]["subsystem"];
    EXPECT_EQ(subsystem["name"].asString(), "Simple Direct Media Layer 2");
    EXPECT_TRUE(subsystem["major"].isInt());
    EXPECT_EQ(subsystem["major"].asInt(), 1);
    EXPECT_EQ(subsystem["minor"].asInt(), 0);
    const Json::Value &set = root["ZarnockControl"]["InputSets"]["Player 1"];
    // getMemberNames returns names in sorted order, so this is alphabetical order and not the
    // order in which the inputs were bound.
    EXPECT_EQ(set.getMemberNames(), (std::vector<std::string>{"ACTION", "JUMP", "UP"}));
    EXPECT_EQ(set["UP"].getMemberNames(), std::vector<std::string>{"key"});
    EXPECT_EQ(set["UP"]["key"].asString(), "Up");
    EXPECT_EQ(set["ACTION"]["key"].asString(), "A");
    EXPECT_EQ(set["JUMP"]["key"].asString(), "Space");

    // A deleted singleton is made anew, with no sets, by the next getSingleton, so "Player 1" must
    // be added again before the read; the fixture's TearDown then deletes this new system.
    delete system;
    system = System::getSingleton();
    system->addInputSet(std::make_unique<Controls::StandardInputSet>("Player 1"));
    player = system->getInputSet(0);
    EXPECT_EQ(system->readBindingFile(), System::READ_DONE);
    EXPECT_EQ(bindingOf("ACTION").key.keysym.sym, SDLK_a);
    EXPECT_EQ(bindingOf("ACTION").key.keysym.scancode, SDL_SCANCODE_A);
    EXPECT_EQ(bindingOf("JUMP").key.keysym.sym, SDLK_SPACE);
    // DOWN was never bound, so it was not written and stays unbound after the read.
    EXPECT_EQ(bindingOf("DOWN").type, 0x8000u);
}

// With nothing bound, "Player 1" is still written, as JSON null, and the reader then refuses that
// same file with READ_BAD_SET_OR_KEY.
TEST_F(SystemBindingFileTest, SetWithoutBindingsIsWrittenAsNullAndRefused) {
    ASSERT_EQ(system->writeBindingFile(), System::WRITE_DONE);
    Json::Value root;
    std::istringstream text(readFile());
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &root, nullptr));
    EXPECT_TRUE(root["ZarnockControl"]["InputSets"].isMember("Player 1"));
    EXPECT_TRUE(root["ZarnockControl"]["InputSets"]["Player 1"].isNull());
    EXPECT_EQ(system->readBindingFile(), System::READ_BAD_SET_OR_KEY);
}

TEST_F(SystemBindingFileTest, ReadStopsAtTheFirstBadInputKeepingEarlierOnes) {
    // Members are read in sorted order: ACTION, then DOWN, then UP.
    writeFile(withSets(R"({"Player 1": {"UP": {"key": "W"}, "DOWN": {"key": "No Such Key"}, "ACTION": {"key": "A"}}})"));
    // The read stops at DOWN's unknown key: ACTION, read before it, keeps its new binding, and UP,
    // which comes after it, is never reached.
    EXPECT_EQ(system->readBindingFile(), System::READ_BAD_SET_OR_KEY);
    EXPECT_EQ(bindingOf("ACTION").key.keysym.sym, SDLK_a);
    EXPECT_EQ(bindingOf("DOWN").type, 0x8000u);
    EXPECT_EQ(bindingOf("UP").type, 0x8000u);
}

// Half of a written file is not valid JSON, so the read fails at parsing, before the subsystem is
// looked at.
TEST_F(SystemBindingFileTest, CutShortFileIsNotJson) {
    bindKey(*player->getInput("UP"), SDLK_UP);
    ASSERT_EQ(system->writeBindingFile(), System::WRITE_DONE);
    const std::string whole = readFile();
    writeFile(whole.substr(0, whole.size() / 2));
    EXPECT_EQ(system->readBindingFile(), System::READ_NOT_JSON);
}

// A folder with the file's name: the read must fail with some code below 1, and the write must
// report EISDIR's text on standard error and leave no other entry behind.
TEST_F(SystemBindingFileTest, FolderInPlaceOfTheFileIsRefused) {
    std::filesystem::create_directory("controls.json");
    EXPECT_LT(system->readBindingFile(), 1);
    Support::OutputCapture errors(std::cerr);
    EXPECT_EQ(system->writeBindingFile(), System::WRITE_FAILED);
    EXPECT_EQ(errors.text(), "Cannot write \"controls.json\": " + std::string(std::strerror(EISDIR)) + "\n");
    EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{"controls.json"});
}

// In a working folder the user may not write to, the file is named on
// standard error and an earlier one is left as it was. The write runs in a
// child, as an unprivileged user when the test runs as root, whom no
// permission stops.
TEST_F(SystemBindingFileTest, FolderThatCannotBeWrittenKeepsTheEarlierFile) {
    Support::Restrictions restrictions;
    if(::geteuid() == 0) {
        restrictions.identity = Support::unprivilegedIdentity();
        if(!restrictions.identity)
            GTEST_SKIP() << "running as root without an unprivileged user to become";
    }
    writeFile("earlier");
    // Taking write permission off the folder keeps any file from being created in it. It is given
    // back before the ASSERTs below, because a failing ASSERT returns at once and would leave the
    // scratch folder unwritable.
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0555), 0);
    // The lambda's string comes back as written.result and the child's standard error as
    // written.errors; the result code is passed as text.
    const Support::RestrictedRun written =
        Support::runRestricted(restrictions, [this] { return std::to_string(system->writeBindingFile()); });
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    ASSERT_TRUE(written.ran) << written.errors;
    EXPECT_EQ(written.result, std::to_string(System::WRITE_FAILED));
    EXPECT_EQ(written.errors, "Cannot write \"controls.json\": " + std::string(std::strerror(EACCES)) + "\n");
    // The earlier file must be unchanged and no second file left beside it.
    EXPECT_EQ(readFile(), "earlier");
    EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{"controls.json"});
}

// With no file at all, the read fails at opening.
TEST_F(SystemBindingFileTest, MissingFileIsNotOpened) {
    EXPECT_EQ(system->readBindingFile(), System::READ_NOT_OPENED);
}

// One parameter case: caseName names the test, text is written as the file, expected is the read
// result.
struct FileCase {
    const char *caseName;
    std::string text;
    int expected;
};

// Lets gtest print a failing case by its name rather than by the bytes of the struct.
void PrintTo(const FileCase &c, std::ostream *out) {
    *out << c.caseName;
}

// Deriving from the fixture gives each case its own scratch folder and a fresh system.
class SystemBindingFileContentTest : public SystemBindingFileTest, public testing::WithParamInterface<FileCase> {};

TEST_P(SystemBindingFileContentTest, ReadGivesTheResult) {
    writeFile(GetParam().text);
    EXPECT_EQ(system->readBindingFile(), GetParam().expected);
}

const std::string GOOD_SET = R"({"Player 1": {"UP": {"key": "Up"}}})";

// The name is pasted in as raw JSON, so callers supply their own quotes for a string, or a bare
// "2" for a number.
std::string subsystemNamed(const std::string &name) {
    return R"({"ZarnockControl": {"subsystem": {"name": )" + name + R"(}, "InputSets": )" + GOOD_SET + "}}";
}

// The table fixes the order of checks: parsing, then the subsystem, then the sets. Input names are
// matched case for case ("up" is unknown); an input that lacks "key" or is not an object gives
// READ_NO_KEY. A key that is not a known name, a missing "Player 1", or a set or InputSets that is
// not an object gives READ_BAD_SET_OR_KEY. Extra members and unknown sets such as "Player 9" are
// ignored.
const FileCase FILE_CASES[] = {
    {"Valid", withSets(GOOD_SET), System::READ_DONE},
    {"EmptySetObject", withSets(R"({"Player 1": {}})"), System::READ_DONE},
    {"UnknownMembersIgnored", withSets(R"({"Player 1": {"UP": {"key": "Up", "note": 1}}, "Player 9": 5})"), System::READ_DONE},
    {"EmptyFile", "", System::READ_NOT_JSON},
    {"SyntaxError", "{\"ZarnockControl\": }", System::READ_NOT_JSON},
    {"DeepNesting", std::string(5000, '['), System::READ_NOT_JSON},
    {"NameOneCharacterOff", subsystemNamed("\"Simple Direct Media Layer 3\""), System::READ_WRONG_SUBSYSTEM},
    {"NameNotString", subsystemNamed("2"), System::READ_WRONG_SUBSYSTEM},
    {"NoSubsystem", R"({"ZarnockControl": {"InputSets": {}}})", System::READ_WRONG_SUBSYSTEM},
    {"SubsystemNotObject", R"({"ZarnockControl": {"subsystem": "Simple Direct Media Layer 2"}})", System::READ_WRONG_SUBSYSTEM},
    {"RootArray", "[1, 2]", System::READ_WRONG_SUBSYSTEM},
    {"RootString", "\"ZarnockControl\"", System::READ_WRONG_SUBSYSTEM},
    {"LowerCaseInput", withSets(R"({"Player 1": {"up": {"key": "Up"}}})"), System::READ_UNKNOWN_INPUT},
    {"InputWithoutKey", withSets(R"({"Player 1": {"UP": {"Key": "Up"}}})"), System::READ_NO_KEY},
    {"InputNotObject", withSets(R"({"Player 1": {"UP": "Up"}})"), System::READ_NO_KEY},
    {"KeyNotString", withSets(R"({"Player 1": {"UP": {"key": 5}}})"), System::READ_BAD_SET_OR_KEY},
    {"KeyObject", withSets(R"({"Player 1": {"UP": {"key": {}}}})"), System::READ_BAD_SET_OR_KEY},
    {"KeyUnknown", withSets(R"({"Player 1": {"UP": {"key": "Upp"}}})"), System::READ_BAD_SET_OR_KEY},
    {"KeyEmpty", withSets(R"({"Player 1": {"UP": {"key": ""}}})"), System::READ_BAD_SET_OR_KEY},
    {"SetMissing", withSets(R"({"Player 2": {}})"), System::READ_BAD_SET_OR_KEY},
    {"SetArray", withSets(R"({"Player 1": []})"), System::READ_BAD_SET_OR_KEY},
    {"InputSetsNotObject", withSets("[]"), System::READ_BAD_SET_OR_KEY},
};

// Names each instance after caseName; gtest takes only letters, digits and underscores, and all
// the names here are of that form and unique.
INSTANTIATE_TEST_SUITE_P(Files, SystemBindingFileContentTest, testing::ValuesIn(FILE_CASES),
    [](const testing::TestParamInfo<FileCase> &info) { return std::string(info.param.caseName); });

}
