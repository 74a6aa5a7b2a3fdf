#include "data/mission/TagID.h"

#include "tests/support/MissionFileBuilder.h"
#include "tests/support/SampleMission.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

using Data::Mission::tagID;
using Support::Bytes;
using Support::MissionFileBuilder;

namespace {

const std::string USAGE = "\n"
                          "This program was created to read and decode mission files\n"
                          "\t-i - file_path for the input for almost one case you will need one.\n"
                          "\t-o - The path to the folder or file for the outputs.\n"
                          "\t-r - An export command for the raws.\n"
                          "\t-d - An export command for the supported and decoded files.\n"
                          "\t-c - This tells or writes the simularities between two inputs.\n"
                          "\t-h - Displays this very list.\n"
                          "\n";

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the built ZKMissionReader in a scratch folder holding a.mis, b.mis,
// c.mis and an empty output/ folder.
class ZKMissionReaderTest : public testing::Test {
protected:
    Support::ScratchFolder work;

    void SetUp() override {
        MissionFileBuilder a, b, c(Utilities::Buffer::BIG);
        a.ctrl().resource(tagID("Cshd"), 1, {1, 2, 3}).resource(tagID("Ctos"), 2, {4});
        b.ctrl().resource(tagID("Ctos"), 5, {4});
        c.ctrl();
        ASSERT_TRUE(a.save(work.file("a.mis")) && b.save(work.file("b.mis")) && c.save(work.file("c.mis")));
        ASSERT_TRUE(std::filesystem::create_directory(work.file("output")));
    }

    Outcome run(const std::string &arguments) {
        std::string command = "cd " + work.path() + " && " ZK_MISSION_READER " " + arguments + " > " + work.file("stdout.txt") +
            " 2> " + work.file("stderr.txt");
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(work.file("stdout.txt")), slurp(work.file("stderr.txt"))};
    }

    static std::string valid(const char *name, const char *order = "little") {
        return std::string("\"") + name + "\" is a valid " + order + " endian mission file\n";
    }
};

TEST_F(ZKMissionReaderTest, UsageText) {
    struct Case {
        const char *arguments;
        std::string out;
    };
    const Case cases[] = {
        {"", USAGE},
        {"-h -h", USAGE + USAGE},
        {"-i a.mis -h", valid("a.mis") + USAGE},
    };
    for(const Case &c : cases) {
        Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 0) << c.arguments;
        EXPECT_EQ(outcome.out, c.out) << c.arguments;
        EXPECT_EQ(outcome.err, "") << c.arguments;
    }
}

TEST_F(ZKMissionReaderTest, RawExportIntoTheDefaultFolder) {
    Outcome outcome = run("-i a.mis -r");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, valid("a.mis"));
    EXPECT_EQ(slurp(work.file("output/shd_0.shd")), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(slurp(work.file("output/tos_0.tos")), std::string("\x04", 1));
}

TEST_F(ZKMissionReaderTest, OutputFolderAndLongerDashArguments) {
    ASSERT_TRUE(std::filesystem::create_directory(work.file("raw")));
    Outcome outcome = run("-i a.mis -rx -dx -o raw -r");
    EXPECT_EQ(outcome.out, valid("a.mis"));
    EXPECT_TRUE(work.exists("raw/shd_0.shd"));
    EXPECT_FALSE(work.exists("output/shd_0.shd"));
}

TEST_F(ZKMissionReaderTest, SwitchesReachOnlyTheExportsAfterThem) {
    MissionFileBuilder textured;
    textured.ctrl().resource(tagID("Cbmp"), 1, Support::samplePaletteTexture(textured));
    ASSERT_TRUE(textured.save(work.file("t.mis")));

    Outcome dry = run("--dry -i t.mis -d");
    EXPECT_EQ(dry.out, valid("t.mis"));
    EXPECT_FALSE(work.exists("output/cbmp_0.png"));

    Outcome written = run("-i t.mis -d --dry");
    EXPECT_EQ(written.out, valid("t.mis"));
    EXPECT_TRUE(work.exists("output/cbmp_0.png"));
}

TEST_F(ZKMissionReaderTest, ThirdInputEndsTheScan) {
    Outcome outcome = run("-i a.mis -i b.mis -i c.mis -h");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, valid("a.mis") + valid("b.mis") + "Input Error: you exceed the limit of two input Mission files.\n");
}

TEST_F(ZKMissionReaderTest, CompareNeedsTwoInputs) {
    Outcome outcome = run("-i a.mis -c -h");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, valid("a.mis") + "Input Error: only two inputs are allowed not three more.\n");
}

TEST_F(ZKMissionReaderTest, ComparisonToStandardOutputOrToTheOutputFile) {
    const std::string report = "\nFor format shd\n"
                               "\nFor format tos\n"
                               "\ta.mis Index:0\n\tb.mis Index:0\n\n"
                               "1 pairs of tos found!\n"
                               "Overall there where 1 matches\n"
                               "index_of_this is 2 while 2 is the limit\n"
                               "index_of_operand is 1 while 1 is the limit\n";
    Outcome shown = run("-i a.mis -i b.mis -c");
    EXPECT_EQ(shown.out, valid("a.mis") + valid("b.mis") + report);

    Outcome written = run("-i a.mis -i b.mis -o report.txt -c");
    EXPECT_EQ(written.out, valid("a.mis") + valid("b.mis"));
    EXPECT_EQ(slurp(work.file("report.txt")), report);
}

TEST_F(ZKMissionReaderTest, OptionWithoutItsValueEndsTheScan) {
    Outcome input = run("-h -i");
    EXPECT_EQ(input.status, 0);
    EXPECT_EQ(input.out, USAGE + "Input Error: -i needs a value after it.\n");
    Outcome output = run("-i c.mis -o");
    EXPECT_EQ(output.out, valid("c.mis", "big") + "Input Error: -o needs a value after it.\n");
}

TEST_F(ZKMissionReaderTest, MissingAndUnrecognisedFiles) {
    Support::saveBytes(work.file("junk.mis"), Bytes{'J', 'U', 'N', 'K', 0, 0, 0, 8});
    Outcome outcome = run("-i missing.mis -i junk.mis -r -c");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
        "This file is not a little endian iff file or big endian iff file.\n"
        "Overall there where 0 matches\n"
        "index_of_this is 0 while 0 is the limit\n"
        "index_of_operand is 0 while 0 is the limit\n");
    EXPECT_EQ(outcome.err, "Cannot open \"missing.mis\": No such file or directory\n");
}

// A path with a typo says so; the run still ends with status 0.
TEST_F(ZKMissionReaderTest, MissingFileSaysSoAndExportsNothing) {
    Outcome outcome = run("-i missing.mis -d");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Cannot open \"missing.mis\": No such file or directory\n");
    EXPECT_TRUE(std::filesystem::is_empty(work.file("output")));
}

}
