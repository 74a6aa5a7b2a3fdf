// The viewer on damaged copies of the generated default mission: cut short,
// or with one bit flipped where the models, fonts, textures and chunk
// headers lie. None may crash, hang or trip a sanitizer. A run either stops
// with its one-line message and status 1, or shows its window and is judged
// against what the copy still holds, read here with the container the
// viewer reads it with:
//  - a copy with models runs the frame loop, from the model its group
//    damages (--start): a frame shows that model's index line, and nothing
//    below the overlay when the model was kept raw; releasing
//    ACTION exports every texture that decoded and that model when it
//    decoded, the same files byte for byte as writing those resources here
//    (nothing when none of them decoded), and steps to the next model,
//    whose index a later frame shows;
//  - a copy without models shows the notice (judged in the picture when
//    the copy keeps the font it is printed with, or has no fonts and takes
//    the global file's) and exports nothing on ACTION.
// Then closing the window ends the run with status 0. Each run exports
// into a folder of its own.
#include "controls/StandardInputSet.h"
#include "data/mission/BMPResource.h"
#include "data/mission/FontResource.h"
#include "data/mission/IFF.h"
#include "data/mission/ObjResource.h"
#include "tests/support/viewer/KeyBindings.h"
#include "tests/support/viewer/LiveViewerFixture.h"
#include "tests/support/mission/MissionDamage.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/mission/SampleData.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/process/TestDeadline.h"
#include "tests/support/viewer/ViewerOverlays.h"
#include "tests/support/viewer/ViewerTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using Controls::StandardInputSet;
using Support::KeyBindings;
using Support::MissionDamage;
using Support::SampleData;
using Support::ScreenImage;
using Support::ViewerDriver;
using testing::HasSubstr;

namespace {

using Copies = std::vector<MissionDamage::Copy>;

const MissionDamage::Resource &firstOf(const MissionDamage &mission, const std::string &type) {
    return *mission.ofType(type).at(0);
}

Copies truncations(const MissionDamage &mission) {
    const size_t size = mission.getFile().size();
    Copies copies = {
        mission.cut("file", 9), mission.cut("file", 100), mission.cut("file", size / 2), mission.cut("file", size - 1)};
    const MissionDamage::Resource &font = firstOf(mission, "Cfnt");
    copies.push_back(mission.cut("font header", font.headerChunk + 40));
    copies.push_back(mission.cut("font data", font.data.at(0).middle()));
    for(const MissionDamage::Resource *model : mission.ofType("Cobj")) {
        copies.push_back(mission.cut("model data start", model->data.at(0).begin + 16));
        copies.push_back(mission.cut("model data", model->data.at(0).middle()));
    }
    return copies;
}

// The first bytes of a model hold its chunk tags, sizes and counts; each
// byte has the bit of its offset flipped, so neighbouring cases flip
// different bits.
Copies modelFlips(const MissionDamage &mission, unsigned model) {
    const MissionDamage::Span &data = mission.ofType("Cobj").at(model)->data.at(0);
    const std::string name = "model " + std::to_string(model);
    Copies copies;
    for(size_t at : {data.begin + 4, data.begin + 9, data.begin + 14, data.begin + 23, data.begin + 37, data.middle()})
        copies.push_back(mission.flip(name, at, at % 8));
    return copies;
}

Copies staticModelFlips(const MissionDamage &mission) {
    return modelFlips(mission, SampleData::STATIC_MODEL);
}
Copies morphModelFlips(const MissionDamage &mission) {
    return modelFlips(mission, SampleData::MORPH_MODEL);
}
Copies bonedModelFlips(const MissionDamage &mission) {
    return modelFlips(mission, SampleData::BONED_MODEL);
}

Copies otherFlips(const MissionDamage &mission) {
    const size_t font = firstOf(mission, "Cfnt").data.at(0).begin, texture = firstOf(mission, "Cbmp").data.at(0).begin;
    const MissionDamage::Resource &model = firstOf(mission, "Cobj");
    const auto flip = [&](const std::string &what, size_t at) { return mission.flip(what, at, at % 8); };
    return {
        flip("font", font + 2),
        flip("font", font + 13),
        flip("font", font + 30),
        flip("texture", texture + 5),
        flip("texture", texture + 9),
        flip("model type tag", model.headerChunk + 25),
        mission.oversize("model header", model.headerChunk),
        mission.oversize("model data", model.data.at(0).begin - 20),
    };
}

Copies bigEndianDamages(const MissionDamage &mission) {
    Copies copies;
    for(const MissionDamage::Resource *model : mission.ofType("Cobj")) {
        const size_t at = model->data.at(0).begin + 13;
        copies.push_back(mission.cut("big-endian model data", model->data.at(0).middle()));
        copies.push_back(mission.flip("big-endian model", at, at % 8));
    }
    return copies;
}

struct DamageGroup {
    const char *name;
    Utilities::Buffer::Endian endian;
    Copies (*make)(const MissionDamage &mission);
    // The model placed first (--start), so that the damaged one is drawn and exported.
    unsigned firstModel;
};

// Names the group in test listings.
void PrintTo(const DamageGroup &group, std::ostream *stream) {
    *stream << group.name;
}


// What a run on a copy shows and exports, from the copy as the container
// reads it: its textures and models decoded or kept raw, and its fonts.
class Expectation {
public:
    Expectation(const std::string &path, Utilities::Buffer::Endian endian, unsigned firstModel) : firstModel(firstModel) {
        Support::openQuietly(mission, path);
        const std::vector<Data::Mission::ObjResource *> list = Data::Mission::ObjResource::getVector(mission);
        models = list.size();
        firstModelRaw = firstModel < list.size() && list[firstModel] == nullptr;
        noticeReadable = keepsGeneratedFont(Support::ModelViewerOverlay::NOTICE.getFont(), endian);
        writeExports();
    }

    bool hasModels() const { return models > 0; }
    // A model kept raw keeps its index, with nothing to draw.
    bool isFirstModelRaw() const { return firstModelRaw; }
    bool isNoticeReadable() const { return noticeReadable; }
    // The index line of the first model, and of the one the step after the
    // export places: the next, or model 0 past the last.
    std::string firstIndexLine() const { return "index = " + std::to_string(firstModel); }
    std::string nextIndexLine() const { return "index = " + std::to_string(firstModel + 1 < models ? firstModel + 1 : 0); }
    // What releasing ACTION on the first model writes.
    const Support::ScratchFolder &exports() const { return expected; }

private:
    Data::Mission::IFF mission;
    unsigned firstModel;
    size_t models = 0;
    bool firstModelRaw = false;
    bool noticeReadable = false;
    Support::ScratchFolder expected;

    // The overlay takes the mission's fonts, each kept at its index also
    // when undecoded, or the global file's when the mission has none.
    bool keepsGeneratedFont(unsigned index, Utilities::Buffer::Endian endian) {
        const std::vector<Data::Mission::FontResource *> fonts = Data::Mission::FontResource::getVector(mission);
        if(fonts.empty())
            return true;
        if(index >= fonts.size() || fonts[index] == nullptr || fonts[index]->getData() == nullptr)
            return false;
        const Utilities::Buffer &data = *fonts[index]->getData();
        const Support::Bytes generated = SampleData::makeFont(index, endian);
        return data.getByteAmount() == generated.size() && std::equal(generated.begin(), generated.end(), data.dat());
    }

    // Every texture, the first time, and the model on screen; one kept raw
    // (null in its list) writes nothing.
    void writeExports() {
        if(!hasModels())
            return;
        for(const Data::Mission::BMPResource *texture : Data::Mission::BMPResource::getVector(mission))
            write(texture);
        const std::vector<Data::Mission::ObjResource *> list = Data::Mission::ObjResource::getVector(mission);
        if(firstModel < list.size())
            write(list[firstModel]);
    }
    void write(const Data::Mission::Resource *resource) const {
        if(resource != nullptr)
            resource->write(expected.file(resource->getFullName(resource->getIndexWithinTag())).c_str(), {});
    }
};

class ZKModelViewerDamagedTest : public Support::LiveViewerFixture, public testing::WithParamInterface<DamageGroup> {
protected:
    ZKModelViewerDamagedTest() : LiveViewerFixture(ZK_MODEL_VIEWER, Support::MODEL_VIEWER_TITLE) {}

    // The damaged copy replaces the default mission; everything else of the
    // data folder stays as generated.
    void runOn(const MissionDamage::Copy &copy, unsigned run) {
        SCOPED_TRACE(copy.name);
        const DamageGroup &group = GetParam();
        ASSERT_TRUE(work.write(DEFAULT_MISSION_FILE, copy.file));
        const Expectation expectation(work.file(DEFAULT_MISSION_FILE), group.endian, group.firstModel);
        const std::string folder = "out" + std::to_string(run);
        std::error_code error;
        ASSERT_TRUE(std::filesystem::create_directory(work.file(folder), error)) << error.message();

        auto viewer =
            launch({"--model-path", folder, "--start", std::to_string(group.firstModel), "--width", "160", "--height", "120"}, {},
                std::chrono::seconds(60));
        bool driven = false;
        if(windowShown(*viewer))
            driven = drive(*viewer, expectation);
        else
            EXPECT_NE(viewer->poll().ending, ViewerDriver::Ending::RUNNING)
                << "neither a window nor an end; " << Support::TestDeadline::note();
        const ViewerDriver::Exit exit = viewer->wait();
        const std::vector<std::string> errors = viewer->errorLines();
        for(const char *report : {"Sanitizer", "runtime error"})
            EXPECT_THAT(errors, testing::Not(testing::Contains(HasSubstr(report))));
        if(exit.exitedWith(0)) {
            EXPECT_TRUE(driven) << "ended by itself with status 0; " << Support::TestDeadline::note();
            expectSameFiles(folder, expectation.exports());
            return;
        }
        // Otherwise it stopped with its one line.
        EXPECT_TRUE(exit.exitedWith(1)) << exit.describe() << "; " << Support::TestDeadline::note() << "\n"
                                        << Support::joined(errors);
        EXPECT_THAT(errors, Support::LastLine(testing::StartsWith("ZKModelViewer: stopped by an error")));
    }

private:
    // Shows, exports and steps as the copy allows, then closes the window;
    // false when the viewer ended meanwhile, whose end is judged by the caller.
    static bool drive(ViewerDriver &viewer, const Expectation &expectation) {
        const std::string actionKey = KeyBindings::KEYS[StandardInputSet::ACTION].xName;
        if(!expectation.hasModels()) {
            if(expectation.isNoticeReadable() && !showsTheNotice(viewer))
                return false;
            // The notice loop takes no key: nothing is exported.
            EXPECT_TRUE(viewer.keyTap(actionKey));
        } else {
            if(!showsIndexLine(viewer, expectation.firstIndexLine(), expectation.isFirstModelRaw()))
                return false;
            // The export and the step come in the frame of the release; a
            // frame of the next model shows them done. Without another
            // model the index stays, and the close, which SDL queues after
            // the key, still lets that frame end.
            EXPECT_TRUE(viewer.keyTap(actionKey));
            if(expectation.nextIndexLine() != expectation.firstIndexLine() &&
                !showsIndexLine(viewer, expectation.nextIndexLine(), false))
                return false;
        }
        EXPECT_TRUE(viewer.closeWindow());
        return true;
    }

    // False, with a failure while the viewer still runs, when no frame
    // shows the line (and, for an empty model, nothing below the overlay's
    // two lines).
    static bool showsIndexLine(ViewerDriver &viewer, const std::string &line, bool empty) {
        std::string shown;
        const auto meets = [&](const ScreenImage &picture) {
            shown = Support::ModelViewerOverlay::INDEX.read(picture);
            return shown == line && (!empty || picture.countLit(0, 32, picture.width, picture.height) == 0);
        };
        const bool seen = !viewer.waitForPicture(meets).empty();
        if(!seen && viewer.poll().ending == ViewerDriver::Ending::RUNNING)
            ADD_FAILURE() << "no frame shows \"" << line << "\"" << (empty ? " and nothing else" : "") << ", the last one \""
                          << shown << "\"; " << Support::TestDeadline::note();
        return seen;
    }

    // The notice, drawn from the top-left corner, and nothing below it.
    static bool showsTheNotice(ViewerDriver &viewer) {
        const auto meets = [](const ScreenImage &picture) {
            return picture.countLit(0, 0, picture.width, 16) > 10 && picture.countLit(0, 32, picture.width, picture.height) == 0;
        };
        const bool seen = !viewer.waitForPicture(meets).empty();
        if(!seen && viewer.poll().ending == ViewerDriver::Ending::RUNNING)
            ADD_FAILURE() << "no frame shows the notice; " << Support::TestDeadline::note();
        return seen;
    }

    // The files in folder of the working folder are those written here, byte for byte.
    void expectSameFiles(const std::string &folder, const Support::ScratchFolder &expected) const {
        const std::vector<std::string> written = work.listFiles(folder);
        ASSERT_EQ(written, expected.listFiles());
        for(const std::string &name : written)
            EXPECT_TRUE(work.read(folder + "/" + name) == expected.read(name)) << name << " differs";
    }
};

TEST_P(ZKModelViewerDamagedTest, ShowsAndExportsWhatDecodesOrStopsWithAMessage) {
    const DamageGroup &group = GetParam();
    const MissionDamage mission(SampleData::makeDefaultMission(group.endian));
    ASSERT_EQ(mission.ofType("Cobj").size(), SampleData::MODEL_COUNT) << "the generated mission's layout was not understood";
    unsigned run = 0;
    for(const MissionDamage::Copy &copy : group.make(mission)) {
        ASSERT_FALSE(Support::TestDeadline::passed()) << "not run: " << copy.name << "; " << Support::TestDeadline::note();
        runOn(copy, run++);
    }
}

const DamageGroup GROUPS[] = {
    {"Truncated", Utilities::Buffer::LITTLE, truncations, 0},
    {"StaticModelBitsFlipped", Utilities::Buffer::LITTLE, staticModelFlips, SampleData::STATIC_MODEL},
    {"MorphModelBitsFlipped", Utilities::Buffer::LITTLE, morphModelFlips, SampleData::MORPH_MODEL},
    {"BonedModelBitsFlipped", Utilities::Buffer::LITTLE, bonedModelFlips, SampleData::BONED_MODEL},
    {"FontTextureAndChunkBitsFlipped", Utilities::Buffer::LITTLE, otherFlips, 0},
    {"BigEndian", Utilities::Buffer::BIG, bigEndianDamages, 0},
};

INSTANTIATE_TEST_SUITE_P(Damages, ZKModelViewerDamagedTest, testing::ValuesIn(GROUPS),
    [](const testing::TestParamInfo<DamageGroup> &info) { return std::string(info.param.name); });

}
