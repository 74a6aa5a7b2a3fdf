#include "data/mission/IFF.h"
#include "data/mission/TagID.h"
#include "data/mission/UnkResource.h"
#include "utilities/Writing/FileWriter.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/CaughtWrite.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/files/StepHookInUse.h"
#include "tests/support/files/Targets.h"
#include "tests/support/process/Restrictions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unistd.h>

using Data::Mission::IFF;
using Data::Mission::tagID;
using Support::Bytes;
using Support::MissionFileBuilder;

namespace {

// Opens a built file from its own scratch folder under a fixed name.
void openBuilt(IFF &container, const MissionFileBuilder &file, const std::string &path) {
    ASSERT_TRUE(file.save(path));
    Support::OutputCapture quiet(std::cout);
    container.open(path.c_str());
}

MissionFileBuilder twoGenerics() {
    MissionFileBuilder file;
    file.ctrl().resource(tagID("Cshd"), 1, {1, 2, 3}).resource(tagID("Ctos"), 2, {4, 5}).resource(tagID("Cshd"), 3, {6});
    return file;
}

TEST(IFFExportTest, RawExportWritesEachResourcesDataBytes) {
    Support::ScratchFolder scratch, out;
    IFF container;
    openBuilt(container, twoGenerics().resourceHeader(tagID("Csfx"), 4, 0), scratch.file("a.mis"));
    container.exportAllResources(out.path().c_str(), false, {});
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"sfx_0.sfx", "shd_0.shd", "shd_1.shd", "tos_0.tos"}));
    EXPECT_EQ(out.read("shd_0.shd"), (Bytes{1, 2, 3}));
    EXPECT_EQ(out.read("shd_1.shd"), (Bytes{6}));
    EXPECT_EQ(out.read("tos_0.tos"), (Bytes{4, 5}));
    EXPECT_TRUE(out.read("sfx_0.sfx").empty());
}

TEST(IFFExportTest, FolderWithoutTrailingSlashGivesTheSameNames) {
    Support::ScratchFolder scratch, out;
    IFF container;
    openBuilt(container, twoGenerics(), scratch.file("a.mis"));
    std::string folder = out.path();
    folder.pop_back();
    container.exportAllResources(folder.c_str(), false, {});
    EXPECT_EQ(out.listFiles().size(), 3u);
}

TEST(IFFExportTest, ResourceWithoutDataLeavesAnEmptyFile) {
    Support::ScratchFolder out;
    IFF container;
    container.addResource(new Data::Mission::UnkResource(tagID("Cshd"), "shd"));
    container.getAllResources()[0]->setIndexWithinTag(0);
    container.exportAllResources(out.path().c_str(), false, {});
    EXPECT_EQ(out.listFiles(), std::vector<std::string>{"shd_0.shd"});
}

TEST(IFFExportTest, DecodedExportOfGenericResourcesWritesNothing) {
    Support::ScratchFolder scratch, out;
    IFF container;
    openBuilt(container, twoGenerics(), scratch.file("a.mis"));
    container.exportAllResources(out.path().c_str(), true, {});
    EXPECT_TRUE(out.listFiles().empty());
}

TEST(IFFExportTest, EmptyContainerExportsNothingEvenToAMissingFolder) {
    IFF container;
    Support::OutputCapture errors(std::cerr);
    container.exportAllResources("/nonexistent/zk/folder", false, {});
    container.exportAllResources("", true, {});
    EXPECT_EQ(errors.text(), "");
}

// The export's folder, or the folder above it, swapped for a link to
// another folder once the first file is in place: every file of the export
// lands in the folder it began in, none in the other.
TEST(IFFExportTest, FolderSwappedDuringTheExportKeepsEveryFileInIt) {
    for(const std::string swapped : {"top/out", "top"}) {
        SCOPED_TRACE(swapped);
        Support::ScratchFolder scratch;
        IFF container;
        openBuilt(container, twoGenerics(), scratch.file("a.mis"));
        for(const char *what : {"folder top", "folder top/out", "folder elsewhere", "folder elsewhere/out"})
            ASSERT_TRUE(Support::makeTarget(scratch, what));
        bool done = false;
        const Support::StepHookInUse hook([&](Utilities::Writing::WriteStep::Point point, const std::string &) {
            if(point != Utilities::Writing::WriteStep::PLACED || done)
                return;
            const std::string link = swapped == "top" ? "elsewhere" : "../elsewhere/out";
            done = std::rename(scratch.file(swapped).c_str(), scratch.file(swapped + ".away").c_str()) == 0 &&
                ::symlink(link.c_str(), scratch.file(swapped).c_str()) == 0;
        });
        Support::OutputCapture errors(std::cerr);
        container.exportAllResources(scratch.file("top/out").c_str(), false, {});
        EXPECT_TRUE(done);
        EXPECT_EQ(errors.text(), "");
        const std::string away = swapped == "top" ? "top.away/out" : "top/out.away";
        EXPECT_EQ(scratch.listFiles(away), (std::vector<std::string>{"shd_0.shd", "shd_1.shd", "tos_0.tos"}));
        EXPECT_TRUE(scratch.listFiles("elsewhere/out").empty());
    }
}

// A link that another user planted in a shared export folder, under a name
// the export chooses, is refused with its line, whatever the system's
// protection of links; the other files are written.
TEST(IFFExportTest, LinkOfAnotherUserInASharedExportFolderIsRefused) {
    const std::optional<Support::UserIdentity> other = Support::unprivilegedIdentity();
    if(!other)
        GTEST_SKIP() << "needs root and the user \"nobody\"";
    Support::ScratchFolder scratch, out, rootOnly;
    IFF container;
    openBuilt(container, twoGenerics(), scratch.file("a.mis"));
    ASSERT_EQ(::chmod(out.path().c_str(), 01777), 0);
    ASSERT_EQ(::symlink(rootOnly.file("cron.job").c_str(), out.file("shd_0.shd").c_str()), 0);
    ASSERT_EQ(::lchown(out.file("shd_0.shd").c_str(), other->user, other->group), 0);
    Support::OutputCapture errors(std::cerr);
    container.exportAllResources(out.path().c_str(), false, {});
    EXPECT_EQ(errors.text(), Support::failureLine(out.file("shd_0.shd"), Utilities::Writing::FileWriter::LINK_OF_ANOTHER_USER));
    EXPECT_EQ(Support::describeTree(out),
        (std::vector<std::string>{
            "shd_0.shd: link to " + rootOnly.file("cron.job"), "shd_1.shd: file \x06", "tos_0.tos: file \x04\x05"}));
    EXPECT_TRUE(rootOnly.listFiles().empty());
}

std::string compared(const IFF &left, const IFF &right) {
    std::ostringstream out;
    left.compare(right, out);
    return out.str();
}

TEST(IFFExportTest, ComparingWithItselfPairsEveryResource) {
    Support::ScratchFolder scratch;
    IFF container;
    std::string path = scratch.file("a.mis");
    openBuilt(container, twoGenerics(), path);
    EXPECT_EQ(compared(container, container),
        "\nFor format shd\n"
        "\t" +
            path + " Index:1\n\t" + path +
            " Index:1\n\n"
            "\t" +
            path + " Index:0\n\t" + path +
            " Index:0\n\n"
            "2 pairs of shd found!\n"
            "\nFor format tos\n"
            "\t" +
            path + " Index:0\n\t" + path +
            " Index:0\n\n"
            "1 pairs of tos found!\n"
            "Overall there where 3 matches\n"
            "index_of_this is 3 while 3 is the limit\n"
            "index_of_operand is 3 while 3 is the limit\n");
}

TEST(IFFExportTest, ComparingWithAnEmptyOperand) {
    Support::ScratchFolder scratch;
    IFF container, empty;
    openBuilt(container, twoGenerics(), scratch.file("a.mis"));
    EXPECT_EQ(compared(container, empty),
        "Overall there where 0 matches\n"
        "index_of_this is 0 while 3 is the limit\n"
        "index_of_operand is 0 while 0 is the limit\n");
}

TEST(IFFExportTest, ComparingFilesThatShareOneResource) {
    Support::ScratchFolder scratch;
    IFF first, second;
    std::string a = scratch.file("a.mis"), b = scratch.file("b.mis");
    MissionFileBuilder other;
    other.ctrl().resource(tagID("Csfx"), 1, {9}).resource(tagID("Ctos"), 7, {4, 5}).resource(tagID("Ctos"), 8, {4, 6});
    openBuilt(first, twoGenerics(), a);
    openBuilt(second, other, b);
    EXPECT_EQ(compared(first, second),
        "\nFor format shd\n"
        "\nFor format tos\n"
        "\t" +
            a + " Index:0\n\t" + b +
            " Index:0\n\n"
            "1 pairs of tos found!\n"
            "Overall there where 1 matches\n"
            "index_of_this is 3 while 3 is the limit\n"
            "index_of_operand is 2 while 3 is the limit\n");
}

}

// The list the mission reader checks its switches against: each switch on it
// changes what the decoded export of the sample writes, so none is on it
// that no decoder reads.
TEST(IFFExportTest, EveryListedExportSwitchChangesTheDecodedExport) {
    Support::ScratchFolder scratch;
    IFF container;
    ASSERT_TRUE(Support::saveBytes(scratch.file("a.mis"), Support::makeSampleMission(Utilities::Buffer::LITTLE)));
    {
        Support::OutputCapture quiet(std::cout);
        container.open(scratch.file("a.mis").c_str());
    }
    // Every file of a decoded export, by name, with its bytes.
    auto exported = [&container](const std::vector<std::string> &switches) {
        Support::ScratchFolder out;
        container.exportAllResources(out.path().c_str(), true, switches);
        std::map<std::string, Bytes> files;
        for(const std::string &name : out.listFiles())
            files[name] = out.read(name);
        return files;
    };
    const std::map<std::string, Bytes> plain = exported({});
    ASSERT_FALSE(plain.empty());
    for(const std::string &name : IFF::getExportSwitches())
        EXPECT_NE(exported({name}), plain) << name;
    EXPECT_TRUE(exported({Data::Mission::Resource::DRY_SWITCH}).empty());
}

namespace {

// Every file that a resource's write leaves in a folder of its own, by name, with its bytes.
std::map<std::string, Bytes> writtenBy(const Data::Mission::Resource &resource, const std::vector<std::string> &switches) {
    Support::ScratchFolder out;
    const std::string path = out.file(resource.getFullName(static_cast<unsigned int>(resource.getIndexWithinTag())));
    resource.write(path.c_str(), switches);
    std::map<std::string, Bytes> files;
    for(const std::string &name : out.listFiles())
        files[name] = out.read(name);
    return files;
}

// The switches the README documents, tried on every type beside those the
// types declare, so that a switch a write reads without declaring it shows
// even when no type declares it.
const char *const DOCUMENTED_SWITCHES[] = {"--dry", "--ANM_EXPORT_Palette", "--PYR_Prime_BlackWhite", "--NET_EXPORT_OBJ",
    "--TIL_EXPORT_POINT_CLOUD_MAP", "--TIL_EXPORT_HEIGHT_MAP", "--PTC_ENTIRE_MAP", "--PTC_ENTIRE_HEIGHT_MAP"};

class ExportSwitchTest : public testing::TestWithParam<Utilities::Buffer::Endian> {};

// What each type declares that its write reads, held against what its
// write does, on the sample, which has every type: a switch changes what a
// resource of a type writes only when the type declares it, and each switch
// it declares changes what some resource of the type writes. The
// container's list is all the types declare, and nothing else.
TEST_P(ExportSwitchTest, EachTypeDeclaresTheSwitchesItsWriteReads) {
    Support::ScratchFolder scratch;
    IFF container;
    ASSERT_TRUE(Support::saveBytes(scratch.file("a.mis"), Support::makeSampleMission(GetParam())));
    {
        Support::OutputCapture quiet(std::cout);
        container.open(scratch.file("a.mis").c_str());
    }
    std::map<uint32_t, std::vector<const Data::Mission::Resource *>> byTag;
    for(const Data::Mission::Resource *resource : container.getAllResources())
        byTag[resource->getResourceTagID()].push_back(resource);
    const std::vector<std::string> &listed = IFF::getExportSwitches();
    std::set<std::string> declaredByAll;
    for(const auto &[tag, resources] : byTag) {
        const std::vector<std::string> declared = resources.front()->getExportSwitches();
        std::set<std::string> tried(listed.begin(), listed.end());
        tried.insert(declared.begin(), declared.end());
        tried.insert(std::begin(DOCUMENTED_SWITCHES), std::end(DOCUMENTED_SWITCHES));
        tried.insert("--not-a-switch");
        for(const std::string &name : tried) {
            bool changed = false;
            for(const Data::Mission::Resource *resource : resources)
                changed = changed || writtenBy(*resource, {name}) != writtenBy(*resource, {});
            const bool isDeclared = std::find(declared.begin(), declared.end(), name) != declared.end();
            EXPECT_EQ(changed, isDeclared) << resources.front()->getFileExtension() << " " << name
                                           << (isDeclared ? ": declared, but changes nothing"
                                                          : ": changes the export, undeclared");
        }
        declaredByAll.insert(declared.begin(), declared.end());
    }
    EXPECT_EQ(declaredByAll, std::set<std::string>(listed.begin(), listed.end()));
    EXPECT_EQ(listed.size(), declaredByAll.size()) << "a switch listed twice";
}

INSTANTIATE_TEST_SUITE_P(
    BothByteOrders, ExportSwitchTest, testing::Values(Utilities::Buffer::LITTLE, Utilities::Buffer::BIG), Support::byteOrderName);

}

namespace {

// A resource of a type whose export makes files: its parse notes the damage
// it is given, and its write makes its file, nothing, or fails, as a
// decoder's may.
class TestResource : public Data::Mission::Resource {
public:
    enum class Writes {
        ITS_FILE,
        NOTHING,
        A_FAILURE
    };

    TestResource(Writes writes, bool exports, std::string damage)
        : writes(writes), exports(exports), damageToNote(std::move(damage)) {}

    std::string getFileExtension() const override { return "tst"; }
    uint32_t getResourceTagID() const override { return tagID("Ctst"); }
    bool parse(const ParseSettings &) override {
        if(!damageToNote.empty())
            noteDamage(damageToNote);
        return true;
    }
    Resource *duplicate() const override { return new TestResource(*this); }
    std::vector<std::string> getExportSwitches() const override { return {DRY_SWITCH}; }
    bool hasExportFiles() const override { return exports; }
    int write(const char *path, const std::vector<std::string> &arguments) const override {
        if(hasSwitch(arguments, DRY_SWITCH) || writes == Writes::NOTHING)
            return 0;
        const std::string file = std::string(path) + (writes == Writes::A_FAILURE ? "/missing/" : "") + ".tst";
        return Utilities::Writing::FileWriter::write(file, "x") ? 1 : 0;
    }

private:
    Writes writes;
    bool exports;
    std::string damageToNote;
};

struct ContainerLineCase {
    const char *name;
    TestResource::Writes writes;
    bool exports;
    const char *damage;
    std::vector<std::string> switches;
    // After the file's path and ": resource tst_0 at offset 42 ".
    std::vector<std::string> lines;
    // The files the decoded export leaves.
    std::vector<std::string> files;
};

void PrintTo(const ContainerLineCase &row, std::ostream *out) {
    *out << row.name;
}

class IFFContainerLineTest : public testing::TestWithParam<ContainerLineCase> {};

// In a row's lines: the file writer's line for the file the write could not make.
const std::string WRITE_FAILED = "the write failed";

// Damage a resource's parse noted is named once, with the file, the
// resource's name and its offset, when the container files it; a decoded
// export names a resource of a type with an export that wrote no file and
// named no failure, unless "--dry" asked for nothing or a line named it
// already.
TEST_P(IFFContainerLineTest, NamesEachResourceOnce) {
    const ContainerLineCase &row = GetParam();
    Support::ScratchFolder scratch, out;
    IFF container;
    openBuilt(container, MissionFileBuilder().ctrl(), scratch.file("a.mis"));
    auto resource = std::make_unique<TestResource>(row.writes, row.exports, row.damage);
    resource->setIndexWithinTag(0);
    resource->setOffset(42);
    resource->parse({});
    Support::OutputCapture errors(std::cerr);
    container.addResource(resource.release());
    EXPECT_EQ(container.getReading(), *row.damage != 0 ? IFF::Reading::DAMAGED : IFF::Reading::READ_WHOLE);
    container.exportAllResources(out.path().c_str(), true, row.switches);
    std::string expected;
    for(const std::string &line : row.lines) {
        if(line == WRITE_FAILED)
            expected += "Cannot write \"" + out.file("tst_0/missing/.tst") + "\": No such file or directory\n";
        else
            expected += "\"" + scratch.file("a.mis") + "\": resource tst_0 at offset 42 " + line + "\n";
    }
    EXPECT_EQ(errors.text(), expected);
    EXPECT_EQ(out.listFiles(), row.files);
}

const std::string NOT_EXPORTED = "was not exported: its export wrote no file";

INSTANTIATE_TEST_SUITE_P(Resources, IFFContainerLineTest,
    testing::Values(ContainerLineCase{"Exported", TestResource::Writes::ITS_FILE, true, "", {}, {}, {"tst_0.tst"}},
        ContainerLineCase{"NoFileWritten", TestResource::Writes::NOTHING, true, "", {}, {NOT_EXPORTED}, {}},
        ContainerLineCase{"NoFileAsked", TestResource::Writes::ITS_FILE, true, "", {"--dry"}, {}, {}},
        ContainerLineCase{"NoExportForTheType", TestResource::Writes::NOTHING, false, "", {}, {}, {}},
        ContainerLineCase{"WriteFailed", TestResource::Writes::A_FAILURE, true, "", {}, {WRITE_FAILED}, {}},
        ContainerLineCase{"Damaged", TestResource::Writes::ITS_FILE, true, "its table ends past the data", {},
            {"is damaged: its table ends past the data"}, {"tst_0.tst"}},
        ContainerLineCase{"DamagedAndNoFileWritten", TestResource::Writes::NOTHING, true, "its table ends past the data", {},
            {"is damaged: its table ends past the data"}, {}}),
    [](const testing::TestParamInfo<ContainerLineCase> &info) { return std::string(info.param.name); });

}
