#include "data/mission/TagID.h"

#include "tests/support/process/ChildProcess.h"
#include "tests/support/mission/MissionDamage.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Data::Mission::tagID;
using Support::Bytes;
using Support::MissionDamage;
using Support::MissionFileBuilder;

namespace {

// The line for an argument that no decoder reads.
std::string unknownSwitch(const std::string &argument) {
    return "Unknown switch \"" + argument +
        "\": no decoder reads it; the switches are --dry, --NET_EXPORT_OBJ, --PTC_ENTIRE_MAP, --PTC_ENTIRE_HEIGHT_MAP, "
        "--PYR_Prime_BlackWhite, --TIL_EXPORT_POINT_CLOUD_MAP, --TIL_EXPORT_HEIGHT_MAP, --ANM_EXPORT_Palette\n";
}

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

std::vector<std::string> words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> list;
    for(std::string word; in >> word;)
        list.push_back(word);
    return list;
}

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

    // Runs the reader in the folder with the arguments, each as it is, its
    // standard output into a file of the folder, or into standardOutput
    // (which is then not read back). A run that has not ended after a minute
    // is killed and fails the test.
    Outcome run(const std::vector<std::string> &arguments, const char *standardOutput = nullptr) {
        const std::string outPath = standardOutput != nullptr ? standardOutput : work.file("stdout.txt");
        const std::string errPath = work.file("stderr.txt");
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CLOEXEC | (standardOutput != nullptr ? 0 : O_CREAT | O_TRUNC), 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> command{ZK_MISSION_READER};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Support::ChildProcess reader;
        const bool started =
            out >= 0 && err >= 0 && reader.start({command, Support::currentEnvironment(), work.path(), {{1, out}, {2, err}}, {}});
        ::close(out);
        ::close(err);
        EXPECT_TRUE(started) << outPath;
        const bool ended = started && reader.waitUntil(std::chrono::steady_clock::now() + std::chrono::minutes(1));
        EXPECT_TRUE(!started || ended) << "the reader did not end";
        const int status = reader.getWaitStatus();
        const Outcome outcome{ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            standardOutput != nullptr ? "" : slurp(outPath), slurp(errPath)};
        // Every run: standard error is empty exactly when the status is 0.
        EXPECT_EQ(outcome.status == 0, outcome.err.empty()) << "status " << outcome.status << ", standard error:\n"
                                                            << outcome.err;
        return outcome;
    }
    // The arguments split at spaces.
    Outcome run(const std::string &arguments) { return run(words(arguments)); }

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

TEST_F(ZKMissionReaderTest, OutputFolder) {
    ASSERT_TRUE(std::filesystem::create_directory(work.file("raw")));
    Outcome outcome = run("-i a.mis -o raw -r");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, valid("a.mis"));
    EXPECT_TRUE(work.exists("raw/shd_0.shd"));
    EXPECT_FALSE(work.exists("output/shd_0.shd"));
}

TEST_F(ZKMissionReaderTest, SwitchesReachOnlyTheExportsAfterThem) {
    MissionFileBuilder textured;
    textured.ctrl().resource(tagID("Cbmp"), 1, Support::samplePaletteTexture(textured));
    ASSERT_TRUE(textured.save(work.file("t.mis")));

    Outcome dry = run("--dry -i t.mis -d");
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.err, "");
    EXPECT_EQ(dry.out, valid("t.mis"));
    EXPECT_FALSE(work.exists("output/cbmp_0.png"));

    Outcome written = run("-i t.mis -d --dry");
    EXPECT_EQ(written.out, valid("t.mis"));
    EXPECT_TRUE(work.exists("output/cbmp_0.png"));
}

TEST_F(ZKMissionReaderTest, ThirdInputEndsTheScan) {
    Outcome outcome = run("-i a.mis -i b.mis -i c.mis -h");
    const std::string refused = "Input Error: you exceed the limit of two input Mission files.\n";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, valid("a.mis") + valid("b.mis") + refused);
    EXPECT_EQ(outcome.err, refused);
}

TEST_F(ZKMissionReaderTest, CompareNeedsTwoInputs) {
    Outcome outcome = run("-i a.mis -c -h");
    const std::string refused = "Input Error: only two inputs are allowed not three more.\n";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, valid("a.mis") + refused);
    EXPECT_EQ(outcome.err, refused);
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
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(input.out, USAGE + "Input Error: -i needs a value after it.\n");
    EXPECT_EQ(input.err, "Input Error: -i needs a value after it.\n");
    Outcome output = run("-i c.mis -o");
    EXPECT_EQ(output.out, valid("c.mis", "big") + "Input Error: -o needs a value after it.\n");
    EXPECT_EQ(output.err, "Input Error: -o needs a value after it.\n");
}

TEST_F(ZKMissionReaderTest, MissingAndUnrecognisedFiles) {
    Support::saveBytes(work.file("junk.mis"), Bytes{'J', 'U', 'N', 'K', 0, 0, 0, 8});
    Outcome outcome = run("-i missing.mis -i junk.mis -r -c");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out,
        "This file is not a little endian iff file or big endian iff file.\n"
        "Overall there where 0 matches\n"
        "index_of_this is 0 while 0 is the limit\n"
        "index_of_operand is 0 while 0 is the limit\n");
    EXPECT_EQ(outcome.err,
        "Cannot open \"missing.mis\": No such file or directory\n"
        "\"junk.mis\" is not a mission file: it does not begin with a CTRL chunk\n");
}

// A path with a typo says so, and the status says the run did not do all it was asked.
TEST_F(ZKMissionReaderTest, MissingFileSaysSoAndExportsNothing) {
    Outcome outcome = run("-i missing.mis -d");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Cannot open \"missing.mis\": No such file or directory\n");
    EXPECT_TRUE(std::filesystem::is_empty(work.file("output")));
}

TEST_F(ZKMissionReaderTest, FolderAsInputCannotBeOpened) {
    Outcome outcome = run("-i output -r");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Cannot open \"output\": Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_empty(work.file("output")));
}

// The report is written whole or not at all; the folder is left as it was.
TEST_F(ZKMissionReaderTest, ReportThatCannotBeWritten) {
    struct Case {
        const char *path;
        const char *reason;
    };
    const Case cases[] = {
        {"output", "Is a directory"},
        {"output/", "Is a directory"},
        {"nothere/report.txt", "No such file or directory"},
        {"a.mis/report.txt", "Not a directory"},
    };
    for(const Case &c : cases) {
        Outcome outcome = run({"-i", "a.mis", "-i", "b.mis", "-o", c.path, "-c"});
        EXPECT_EQ(outcome.status, 1) << c.path;
        EXPECT_EQ(outcome.out, valid("a.mis") + valid("b.mis")) << c.path;
        EXPECT_EQ(outcome.err, std::string("Cannot write \"") + c.path + "\": " + c.reason + "\n") << c.path;
        EXPECT_TRUE(std::filesystem::is_empty(work.file("output"))) << c.path;
    }
    EXPECT_EQ(work.listFiles(), (std::vector<std::string>{"a.mis", "b.mis", "c.mis", "output", "stderr.txt", "stdout.txt"}));
}

// Standard output is buffered: what goes wrong shows when it is flushed,
// a line at a time or only at the end.
TEST_F(ZKMissionReaderTest, StandardOutputThatCannotBeWritten) {
    if(access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full to write to";
    const char *cases[] = {
        "-i a.mis -i b.mis -c",
        "-h",
        "",
        "-i a.mis",
    };
    for(const char *arguments : cases) {
        Outcome outcome = run(words(arguments), "/dev/full");
        EXPECT_EQ(outcome.status, 1) << arguments;
        EXPECT_EQ(outcome.err, "Cannot write standard output: No space left on device\n") << arguments;
    }
}

// Damaged copies of the sample, cut or with a broken size, load what they
// load, as before, and say where the reading stopped and which resource's
// data never came.
TEST_F(ZKMissionReaderTest, MissionFileReadOnlyInPart) {
    const MissionDamage sample(Support::makeSampleMission(Utilities::Buffer::LITTLE));
    const MissionDamage::Resource &font = *sample.ofType("Cfnt").at(0);
    const MissionDamage::Resource &texture = *sample.ofType("Cbmp").at(0);
    auto dataSize = [](const MissionDamage::Resource &resource) {
        size_t size = 0;
        for(const MissionDamage::Span &span : resource.data)
            size += span.end - span.begin;
        return size;
    };
    // A data chunk's payload starts 20 bytes into it.
    const size_t fontData = font.data.at(0).begin - 20;
    const size_t secondTextureData = texture.data.at(1).begin - 20;
    // The size of a little-endian chunk ends with its most significant byte.
    const size_t sizeTop = secondTextureData + 7;
    struct Case {
        MissionDamage::Copy copy;
        size_t stoppedAt;
        // The line of the resource left short, if any.
        std::string shortData;
    };
    const Case cases[] = {
        {sample.cut("font header chunk header", font.headerChunk + 5), font.headerChunk, ""},
        {sample.cut("font header record", font.headerChunk + 20), font.headerChunk, ""},
        {sample.cut("font data", font.data.at(0).middle()), fontData,
            "resource fnt_0 at offset " + std::to_string(font.headerChunk) + " has 0 of its " + std::to_string(dataSize(font)) +
                " bytes of data"},
        {sample.flip("texture data size", sizeTop, 7), secondTextureData,
            "resource cbmp_0 at offset " + std::to_string(texture.headerChunk) + " has " +
                std::to_string(texture.data.at(0).end - texture.data.at(0).begin) + " of its " +
                std::to_string(dataSize(texture)) + " bytes of data"},
    };
    for(const Case &c : cases) {
        ASSERT_TRUE(Support::saveBytes(work.file("d.mis"), c.copy.file));
        Outcome outcome = run("-i d.mis");
        EXPECT_EQ(outcome.status, 1) << c.copy.name;
        EXPECT_EQ(outcome.out.substr(0, valid("d.mis").size()), valid("d.mis")) << c.copy.name;
        std::string expected = "\"d.mis\" was read only in part: reading stopped at offset " + std::to_string(c.stoppedAt) +
            ", " + std::to_string(c.copy.file.size() - c.stoppedAt) + " bytes left unread\n";
        if(!c.shortData.empty())
            expected += "\"d.mis\": " + c.shortData + "\n";
        EXPECT_EQ(outcome.err, expected) << c.copy.name;
    }
}

// Opening a FIFO would wait for a writer that never comes; the run would
// then be killed after a minute and the test fail.
TEST_F(ZKMissionReaderTest, FifoAsInputIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo(work.file("pipe.mis").c_str(), 0600), 0);
    Outcome outcome = run("-i pipe.mis -r");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Cannot open \"pipe.mis\": Not a regular file\n");
    EXPECT_TRUE(std::filesystem::is_empty(work.file("output")));
}

// One bit flipped in a chunk header of the sample, where the sound effect
// sfx_0 (record 1, id 2) follows the shader shd_0 (record 0).
struct SampleFlip {
    const char *name;
    // A field of a chunk header, as MissionDamage names them, and its bit.
    const char *chunk;
    const char *field;
    unsigned bit;
    // The line after the "valid" line.
    const char *printed;
    // How standard error names the "SHOC" chunk first: as one that cannot
    // be used (its inner tag), or as a damaged one (its tag).
    enum {
        UNUSABLE,
        DAMAGED
    } named;
};

void PrintTo(const SampleFlip &flip, std::ostream *stream) {
    *stream << flip.name;
}

class ZKMissionReaderFlipTest : public ZKMissionReaderTest, public testing::WithParamInterface<SampleFlip> {};

// What loads stays as it loads (the shader's raw export holds the sound
// effect's bytes after its own), but the move is named and the status says so.
TEST_P(ZKMissionReaderFlipTest, DamagedChunkHeaderIsNamed) {
    const SampleFlip &flip = GetParam();
    const MissionDamage sample(Support::makeSampleMission(Utilities::Buffer::LITTLE));
    const MissionDamage::Resource &shader = sample.getResources().at(0), &effect = sample.getResources().at(1);
    size_t shaderData = 0;
    for(const MissionDamage::Span &span : shader.data)
        shaderData += span.end - span.begin;
    const size_t effectData = effect.data.at(0).end - effect.data.at(0).begin;
    size_t at = 0;
    for(const MissionDamage::Field &field : sample.chunkHeaderFields()) {
        if(field.chunk == flip.chunk && field.name == flip.field)
            at = field.begin;
    }
    ASSERT_NE(at, 0u);
    ASSERT_TRUE(Support::saveBytes(work.file("d.mis"), sample.flip(flip.name, at + flip.bit / 8, flip.bit % 8).file));

    Outcome outcome = run("-i d.mis -r");
    const bool record = std::string(flip.chunk) == "record 1";
    // A data chunk's payload starts 20 bytes into it.
    const size_t chunk = record ? effect.headerChunk : effect.data.at(0).begin - 20;
    std::string err;
    if(flip.named == SampleFlip::UNUSABLE)
        err = "\"d.mis\": the SHOC chunk at offset " + std::to_string(chunk) + " is either too small or has an invalid tag\n";
    else if(record)
        err = "\"d.mis\": the chunk at offset " + std::to_string(chunk) +
            " is a damaged SHOC chunk, and the header record of a Csfx resource with id 2 is lost with it\n";
    else
        err = "\"d.mis\": the chunk at offset " + std::to_string(chunk) + " is a damaged SHOC chunk, and " +
            std::to_string(effectData) + " bytes of data of the Csfx resource at offset " + std::to_string(effect.headerChunk) +
            " are lost with it\n";
    if(record)
        err += "\"d.mis\": resource shd_0 at offset " + std::to_string(shader.headerChunk) + " got " +
            std::to_string(effectData) + " bytes of data beyond its " + std::to_string(shaderData) + " announced, from offset " +
            std::to_string(effect.data.at(0).begin) + "\n";
    else
        err += "\"d.mis\": resource sfx_0 at offset " + std::to_string(effect.headerChunk) + " has 0 of its " +
            std::to_string(effectData) + " bytes of data\n";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, valid("d.mis") + flip.printed + "\n");
    EXPECT_EQ(outcome.err, err);
}

INSTANTIATE_TEST_SUITE_P(Sample, ZKMissionReaderFlipTest,
    testing::Values(SampleFlip{"RecordTag", "record 1", "tag", 0, "typeID: 0x53484f42 chunk_size: 60", SampleFlip::DAMAGED},
        SampleFlip{"RecordInnerTag", "record 1", "inner tag", 0, "This SHOC chunk is either too small or has an invalid tag.",
            SampleFlip::UNUSABLE},
        SampleFlip{"DataTag", "data 1.0", "tag", 0, "typeID: 0x53484f42 chunk_size: 32", SampleFlip::DAMAGED},
        SampleFlip{"DataInnerTag", "data 1.0", "inner tag", 0, "This SHOC chunk is either too small or has an invalid tag.",
            SampleFlip::UNUSABLE}),
    [](const testing::TestParamInfo<SampleFlip> &info) { return std::string(info.param.name); });

// The data size a header announces only reserves room, so a header that
// announces 0 and then gets its data is read whole. A header whose chunk
// tag was damaged is lost, data or not, and the status says so.
TEST_F(ZKMissionReaderTest, StatusOfARecordAnnouncingNoDataSize) {
    struct Case {
        const char *name;
        Bytes file;
        int status;
        std::string out;
        std::string err;
        std::vector<std::string> exported;
        // The raw export of shd_0.
        std::string shader;
    };
    MissionFileBuilder whole(Utilities::Buffer::BIG), damaged(Utilities::Buffer::BIG);
    whole.ctrl().resourceHeader(tagID("Cshd"), 5, 0).resourceData({1, 2, 3, 4}).resourceData({5, 6, 7, 8, 9, 10}).fill(0);
    damaged.ctrl().resource(tagID("Cshd"), 1, {1, 2});
    const size_t lost = damaged.size();
    damaged.resourceHeader(tagID("Csfx"), 2, 0).resource(tagID("Ctos"), 3, {3}).fill(0);
    Bytes flipped = damaged.bytes();
    // "SHOC" becomes "SHOB".
    flipped.at(lost + 3) ^= 1;
    const Case cases[] = {
        {"data after a size of 0", whole.bytes(), 0, valid("d.mis", "big"), "", {"shd_0.shd"},
            std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10)},
        {"damaged header without data", flipped, 1, valid("d.mis", "big") + "typeID: 0x53484f42 chunk_size: 60\n",
            "\"d.mis\": the chunk at offset " + std::to_string(lost) +
                " is a damaged SHOC chunk, and the header record of a Csfx resource with id 2 is lost with it\n",
            {"shd_0.shd", "tos_0.tos"}, std::string("\x01\x02", 2)},
    };
    for(const Case &c : cases) {
        std::filesystem::remove_all(work.file("output"));
        ASSERT_TRUE(std::filesystem::create_directory(work.file("output")));
        ASSERT_TRUE(Support::saveBytes(work.file("d.mis"), c.file));
        Outcome outcome = run("-i d.mis -r");
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.out, c.out) << c.name;
        EXPECT_EQ(outcome.err, c.err) << c.name;
        EXPECT_EQ(work.listFiles("output"), c.exported) << c.name;
        EXPECT_EQ(slurp(work.file("output/shd_0.shd")), c.shader) << c.name;
    }
}

TEST_F(ZKMissionReaderTest, SwitchThatNoDecoderReadsIsNamed) {
    MissionFileBuilder textured;
    textured.ctrl().resource(tagID("Cbmp"), 1, Support::samplePaletteTexture(textured));
    ASSERT_TRUE(textured.save(work.file("t.mis")));
    for(const char *typo : {"--dyr", "--help", "-help"}) {
        Outcome outcome = run({"-i", "t.mis", typo, "-d"});
        EXPECT_EQ(outcome.status, 1) << typo;
        EXPECT_EQ(outcome.out, valid("t.mis")) << typo;
        EXPECT_EQ(outcome.err, unknownSwitch(typo)) << typo;
        // Still an export switch, as before: it keeps nothing from being written.
        EXPECT_TRUE(work.exists("output/cbmp_0.png")) << typo;
    }
    Outcome known = run("-i t.mis --TIL_EXPORT_HEIGHT_MAP --ANM_EXPORT_Palette -d");
    EXPECT_EQ(known.status, 0);
    EXPECT_EQ(known.err, "");
}

struct ExportCase {
    const char *name;
    std::string arguments;
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> exported;
};

void PrintTo(const ExportCase &row, std::ostream *out) {
    *out << row.name;
}

const std::string NOTHING_TO_EXPORT = ": no mission file was given before it with -i\n";

class ZKMissionReaderExportTest : public ZKMissionReaderTest, public testing::WithParamInterface<ExportCase> {
public:
    static std::vector<ExportCase> rows() {
        return {
            {"DryWithOneDash", "-i t.mis -dry", 1, valid("t.mis"), unknownSwitch("-dry"), {}},
            {"RawAndDecodedTogether", "-i t.mis -rd", 1, valid("t.mis"), unknownSwitch("-rd"), {}},
            {"RawSpelledOut", "-i t.mis -raw", 1, valid("t.mis"), unknownSwitch("-raw"), {}},
            {"DecodedWithMoreLetters", "-i t.mis -debug", 1, valid("t.mis"), unknownSwitch("-debug"), {}},
            {"TypoThenExport", "-i t.mis -dry -rx -d", 1, valid("t.mis"), unknownSwitch("-dry") + unknownSwitch("-rx"),
                {"cbmp_0.png", "cbmp_0_paletted.png"}},
            {"DecodedBeforeInput", "-d -i t.mis", 1, valid("t.mis"), "Nothing to export for -d" + NOTHING_TO_EXPORT, {}},
            {"RawAlone", "-r", 1, "", "Nothing to export for -r" + NOTHING_TO_EXPORT, {}},
            {"RawBeforeAndAfterInput", "-r -i t.mis -r", 1, valid("t.mis"), "Nothing to export for -r" + NOTHING_TO_EXPORT,
                {"cbmp_0.cbmp"}},
            {"InputThatHoldsNothing", "-i c.mis -r -d", 0, valid("c.mis", "big"), "", {}},
        };
    }
};

// An argument that begins with -r or -d but is not exactly that (a typo of
// --dry, two exports run together) exports nothing and is named as an
// unknown switch; an export asked before any -i says that it has nothing to
// export. Neither ends the run. A file that was given but holds nothing has
// nothing to export, and says nothing.
TEST_P(ZKMissionReaderExportTest, WhatEachExportArgumentDoes) {
    const ExportCase &row = GetParam();
    MissionFileBuilder textured;
    textured.ctrl().resource(tagID("Cbmp"), 1, Support::samplePaletteTexture(textured));
    ASSERT_TRUE(textured.save(work.file("t.mis")));
    Outcome outcome = run(row.arguments);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err, row.err);
    EXPECT_EQ(work.listFiles("output"), row.exported);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ZKMissionReaderExportTest, testing::ValuesIn(ZKMissionReaderExportTest::rows()),
    [](const testing::TestParamInfo<ExportCase> &info) { return std::string(info.param.name); });

struct UnreadCase {
    const char *name;
    std::string arguments;
    int status;
    std::string out;
    std::string err;
    // The files in output/ and in out/ afterwards.
    std::vector<std::string> exported;
    std::vector<std::string> elsewhere;
};

void PrintTo(const UnreadCase &row, std::ostream *out) {
    *out << row.name;
}

std::string afterTheLast(const std::string &path) {
    return "\"-o " + path + "\" came after the last export and comparison, so nothing was written there\n";
}

std::string beforeNone(const std::string &path) {
    return "\"-o " + path + "\" came before no export or comparison, so nothing was written there\n";
}

const std::vector<std::string> RAW_FILES = {"cbmp_0.cbmp"};
const std::vector<std::string> DECODED_FILES = {"cbmp_0.png", "cbmp_0_paletted.png"};

class ZKMissionReaderUnreadTest : public ZKMissionReaderTest, public testing::WithParamInterface<UnreadCase> {
public:
    static std::vector<UnreadCase> rows() {
        const std::string report = "\nFor format cbmp\n"
                                   "\tt.mis Index:0\n\tt.mis Index:0\n\n"
                                   "1 pairs of cbmp found!\n"
                                   "Overall there where 1 matches\n"
                                   "index_of_this is 1 while 1 is the limit\n"
                                   "index_of_operand is 1 while 1 is the limit\n";
        const std::string dry = "\"--dry\" came before no decoded export (-d), so no export read it";
        return {
            {"OutputAfterTheExport", "-i t.mis -r -o out/", 1, valid("t.mis"), afterTheLast("out/"), RAW_FILES, {}},
            {"OutputAndSwitchWithNothingAfter", "-i t.mis -o out/ --dry", 1, valid("t.mis"), beforeNone("out/") + dry + "\n", {},
                {}},
            {"SwitchBeforeOnlyARawExport", "-i t.mis --dry -r", 1, valid("t.mis"),
                dry + "; the raw export (-r) reads no switches\n", RAW_FILES, {}},
            {"SwitchAfterTheDecodedExport", "-i t.mis -d --dry", 1, valid("t.mis"),
                "\"--dry\" came after the last decoded export (-d), so no export read it\n", DECODED_FILES, {}},
            {"OutputAfterTheComparison", "-i t.mis -i t.mis -c -o rep.txt", 1, valid("t.mis") + valid("t.mis") + report,
                afterTheLast("rep.txt"), {}, {}},
            {"OutputReplacedBeforeAnyExport", "-o out/ -i t.mis -o output/ -r", 1, valid("t.mis"),
                "\"-o out/\" was replaced by \"-o output/\" before any export or comparison, so nothing was written there\n",
                RAW_FILES, {}},
            // Each -o and each switch read by an action after it: nothing to name.
            {"EveryArgumentRead", "-i t.mis -o out/ -r --dry -o output/ -d -r", 0, valid("t.mis"), "", RAW_FILES, RAW_FILES},
            // A switch named as unknown is not named again.
            {"UnknownSwitchAfterTheExport", "-i t.mis -d --dyr", 1, valid("t.mis"), unknownSwitch("--dyr"), DECODED_FILES, {}},
            // An export refused for want of a file still stood where the -o was meant for.
            {"OutputBeforeARefusedExport", "-o out/ -r", 1, "", "Nothing to export for -r" + NOTHING_TO_EXPORT, {}, {}},
            // A scan that ended early has said why; what it left unread is not named.
            {"ScanEndedEarly", "-i t.mis -o out/ -i t.mis -i t.mis -r", 1,
                valid("t.mis") + valid("t.mis") + "Input Error: you exceed the limit of two input Mission files.\n",
                "Input Error: you exceed the limit of two input Mission files.\n", {}, {}},
        };
    }
};

// An -o that no export or comparison came after, and an export switch that
// no decoded export came after, are named at the end of the run, one line
// each in the order given, with where they stood; the status is then 1. What
// the run did stays as it was.
TEST_P(ZKMissionReaderUnreadTest, ArgumentThatNoActionReadIsNamed) {
    const UnreadCase &row = GetParam();
    MissionFileBuilder textured;
    textured.ctrl().resource(tagID("Cbmp"), 1, Support::samplePaletteTexture(textured));
    ASSERT_TRUE(textured.save(work.file("t.mis")));
    ASSERT_TRUE(std::filesystem::create_directory(work.file("out")));
    Outcome outcome = run(row.arguments);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err, row.err);
    EXPECT_EQ(work.listFiles("output"), row.exported);
    EXPECT_EQ(work.listFiles("out"), row.elsewhere);
    EXPECT_FALSE(work.exists("rep.txt"));
}

INSTANTIATE_TEST_SUITE_P(Arguments, ZKMissionReaderUnreadTest, testing::ValuesIn(ZKMissionReaderUnreadTest::rows()),
    [](const testing::TestParamInfo<UnreadCase> &info) { return std::string(info.param.name); });

// A reason that quotes the payload is shown with its bytes escaped and cut
// at 300 characters. The resource is kept raw, so the raw export still has
// it, but the decoded export does not: the status says so.
TEST_F(ZKMissionReaderTest, ReasonFullOfRawBytesIsShownPrintable) {
    MissionFileBuilder binary;
    binary.ctrl().resource(tagID("Cbmp"), 1, Bytes(2000, 0xFF));
    ASSERT_TRUE(binary.save(work.file("x.mis")));
    Outcome outcome = run("-i x.mis -r");
    const std::string reason = "Utilities::Buffer overflowed using \"setPosition\" reader using pointer ";
    std::string shown;
    while(reason.size() + shown.size() + 4 <= 300)
        shown += "\\xff";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, valid("x.mis"));
    EXPECT_EQ(outcome.err,
        "\"x.mis\": resource cbmp_0 at offset 16 could not be decoded and is kept raw: " + reason + shown +
            " [cut: 1981 more bytes]\n");
    EXPECT_EQ(slurp(work.file("output/cbmp_0.cbmp")), std::string(2000, '\xff'));
}

// Whether standard error holds a line that names the resource at offset,
// as the container names a resource of the file "d.mis".
bool namesResource(const std::string &errors, size_t offset) {
    std::istringstream lines(errors);
    for(std::string line; std::getline(lines, line);) {
        if(line.rfind("\"d.mis\": resource ", 0) == 0 &&
            line.find(" at offset " + std::to_string(offset) + " ") != std::string::npos)
            return true;
    }
    return false;
}

// One resource of the built-in sample whose data is damaged at its start.
struct SampleDamage {
    std::string name;
    Utilities::Buffer::Endian endian;
    // Where the container says the resource is: its header chunk, or the
    // first "MSIC" chunk for the music.
    size_t offset;
    // The first byte of its data.
    size_t data;
};

void PrintTo(const SampleDamage &row, std::ostream *out) {
    *out << row.name;
}

// Every resource with data, and the music, in both byte orders.
std::vector<SampleDamage> sampleDamageRows() {
    std::vector<SampleDamage> rows;
    for(const Utilities::Buffer::Endian endian : {Utilities::Buffer::LITTLE, Utilities::Buffer::BIG}) {
        const std::string order = endian == Utilities::Buffer::BIG ? "Big" : "Little";
        const MissionDamage sample(Support::makeSampleMission(endian));
        const std::vector<MissionDamage::Resource> &resources = sample.getResources();
        for(size_t index = 0; index < resources.size(); index++) {
            if(!resources[index].data.empty())
                rows.push_back({order + "Record" + std::to_string(index) + resources[index].type, endian,
                    resources[index].headerChunk, resources[index].data.front().begin});
        }
        const MissionDamage::Span &music = sample.getMusic().at(0);
        rows.push_back({order + "Music", endian, music.begin - 8, music.begin});
    }
    return rows;
}

class ZKMissionReaderSampleDamageTest : public ZKMissionReaderTest, public testing::WithParamInterface<SampleDamage> {};

// Four bytes of 0xFF at the start of one resource's data: the decoded
// export writes the files of the whole sample, or a line on standard error
// names that resource and the status is 1. No resource leaves the export
// with nothing said.
TEST_P(ZKMissionReaderSampleDamageTest, DecodedFilesStayOrTheResourceIsNamed) {
    const SampleDamage &row = GetParam();
    const Bytes whole = Support::makeSampleMission(row.endian);
    Bytes damaged = whole;
    std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(row.data),
        damaged.begin() + static_cast<std::ptrdiff_t>(row.data) + 4, 0xFF);
    ASSERT_TRUE(Support::saveBytes(work.file("w.mis"), whole) && Support::saveBytes(work.file("d.mis"), damaged));
    ASSERT_TRUE(std::filesystem::create_directory(work.file("whole")) && std::filesystem::create_directory(work.file("damaged")));
    const Outcome reference = run("-i w.mis -o whole/ -d");
    ASSERT_EQ(reference.status, 0) << reference.err;

    const Outcome outcome = run("-i d.mis -o damaged/ -d");
    if(outcome.status == 0)
        EXPECT_EQ(work.listFiles("damaged"), work.listFiles("whole"));
    else
        EXPECT_TRUE(namesResource(outcome.err, row.offset)) << "no line names the resource at offset " << row.offset << ":\n"
                                                            << outcome.err;
    EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.status;
}

INSTANTIATE_TEST_SUITE_P(Resources, ZKMissionReaderSampleDamageTest, testing::ValuesIn(sampleDamageRows()),
    [](const testing::TestParamInfo<SampleDamage> &info) { return info.param.name; });

// Damaged copies of the sample, cut short or with the type of one record
// changed (which drops the map's terrain sections or its grid, among
// others): whatever a copy holds, the status is 0 or 1, and standard error
// is empty exactly when it is 0 (every run checks that).
TEST_F(ZKMissionReaderTest, DamagedCopiesSayWhyExactlyWhenTheStatusIsOne) {
    for(const Utilities::Buffer::Endian endian : {Utilities::Buffer::LITTLE, Utilities::Buffer::BIG}) {
        const MissionDamage sample(Support::makeSampleMission(endian));
        std::vector<MissionDamage::Copy> copies;
        for(const MissionDamage::Field &field : sample.chunkHeaderFields()) {
            if(field.name == "resource type")
                copies.push_back(sample.flip(field.chunk + " type", field.begin + (endian == Utilities::Buffer::BIG ? 3 : 0), 2));
        }
        for(size_t part = 1; part < 8; part++)
            copies.push_back(sample.cut("sample", sample.getFile().size() * part / 8));
        for(const MissionDamage::Copy &copy : copies) {
            ASSERT_TRUE(Support::saveBytes(work.file("d.mis"), copy.file));
            const Outcome outcome = run("-i d.mis -d");
            EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << copy.name << ": " << outcome.status;
        }
    }
}

// A closed standard output ("ZKMissionReader ... >&-") fails on its first
// write with its own reason, also when writes of files failed meanwhile
// (under a file size limit, "ulimit -f 8"); and nothing printed goes into
// a file that took its number.
TEST_F(ZKMissionReaderTest, ClosedStandardOutputGivesTheReasonOfItsOwnWrite) {
    ASSERT_TRUE(Support::saveBytes(work.file("s.mis"), Support::makeSampleMission(Utilities::Buffer::LITTLE)));
    for(const std::optional<unsigned long> limit : {std::optional<unsigned long>(), std::optional<unsigned long>(8 * 1024)}) {
        std::filesystem::remove_all(work.file("output"));
        ASSERT_TRUE(std::filesystem::create_directory(work.file("output")));
        const int err = ::open(work.file("stderr.txt").c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_TRUNC, 0644);
        Support::ChildProcess reader;
        Support::Restrictions restrictions;
        restrictions.fileSizeLimit = limit;
        ASSERT_TRUE(reader.start({{ZK_MISSION_READER, "-i", "s.mis", "-d"}, Support::currentEnvironment(), work.path(),
            {{1, Support::ChildProcess::CLOSED}, {2, err}}, restrictions}));
        ::close(err);
        ASSERT_TRUE(reader.waitUntil(std::chrono::steady_clock::now() + std::chrono::minutes(1)));
        ASSERT_TRUE(WIFEXITED(reader.getWaitStatus()));
        EXPECT_EQ(WEXITSTATUS(reader.getWaitStatus()), 1);
        const std::string errors = slurp(work.file("stderr.txt"));
        const std::string line = "Cannot write standard output: Bad file descriptor\n";
        EXPECT_EQ(errors.substr(errors.size() - std::min(errors.size(), line.size())), line) << errors;
        if(!limit)
            EXPECT_EQ(errors, line);
        for(const std::string &name : work.listFiles("output"))
            EXPECT_EQ(slurp(work.file("output/" + name)).find("is a valid"), std::string::npos) << name;
    }
}

}
