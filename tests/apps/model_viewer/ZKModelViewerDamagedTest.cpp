// The viewer on damaged copies of the generated default mission: cut short,
// or with one bit flipped where the models, fonts, textures and chunk
// headers lie. Every run must either show its window, draw, export and end
// cleanly when the window is closed, or stop with its one-line message;
// none may crash, hang or trip a sanitizer.
#include "controls/StandardInputSet.h"
#include "tests/support/KeyBindings.h"
#include "tests/support/LiveViewerFixture.h"
#include "tests/support/MissionDamage.h"
#include "tests/support/SampleData.h"
#include "tests/support/TestDeadline.h"
#include "tests/support/ViewerTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Controls::StandardInputSet;
using Support::KeyBindings;
using Support::MissionDamage;
using Support::SampleData;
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
};

// Names the group in test listings.
void PrintTo(const DamageGroup &group, std::ostream *stream) {
    *stream << group.name;
}

class ZKModelViewerDamagedTest : public Support::LiveViewerFixture, public testing::WithParamInterface<DamageGroup> {
protected:
    ZKModelViewerDamagedTest() : LiveViewerFixture(ZK_MODEL_VIEWER, Support::MODEL_VIEWER_TITLE) {}

    // The damaged copy replaces the default mission; everything else of the
    // data folder stays as generated.
    void runOn(const MissionDamage::Copy &copy) {
        SCOPED_TRACE(copy.name);
        ASSERT_TRUE(work.write(DEFAULT_MISSION_FILE, copy.file));
        for(const auto &exported : std::filesystem::directory_iterator(work.file(EXPORT_FOLDER)))
            std::filesystem::remove(exported.path());
        auto viewer = launch({"--model-path", EXPORT_FOLDER, "--width", "160", "--height", "120"}, {}, std::chrono::seconds(60));
        if(windowShown(*viewer)) {
            // Export and step, and end. SDL queues the close after the keys
            // sent before it, and the frame in which it arrives is still
            // completed, so the frame loop handles them whenever it runs. A
            // viewer that stops by itself meanwhile takes no more keys, and
            // its end is judged below: one that goes on running is killed
            // at its timeout.
            [[maybe_unused]] const bool sent = viewer->keyTap(KeyBindings::KEYS[StandardInputSet::ACTION].xName) &&
                viewer->keyTap(KeyBindings::KEYS[StandardInputSet::JUMP].xName) && viewer->closeWindow();
        } else {
            EXPECT_NE(viewer->poll().ending, ViewerDriver::Ending::RUNNING)
                << "neither a window nor an end; " << Support::TestDeadline::note();
        }
        const ViewerDriver::Exit exit = viewer->wait();
        const std::vector<std::string> errors = viewer->errorLines();
        for(const char *report : {"Sanitizer", "runtime error"})
            EXPECT_THAT(errors, testing::Not(testing::Contains(HasSubstr(report))));
        if(exit.exitedWith(0))
            return;
        // Otherwise it stopped with its one line.
        EXPECT_TRUE(exit.exitedWith(1)) << exit.describe() << "; " << Support::TestDeadline::note() << "\n"
                                        << Support::joined(errors);
        EXPECT_THAT(errors, Support::LastLine(testing::StartsWith("ZKModelViewer: stopped by an error")));
    }
};

TEST_P(ZKModelViewerDamagedTest, EndsCleanlyOrStopsWithAMessage) {
    const DamageGroup &group = GetParam();
    const MissionDamage mission(SampleData::makeDefaultMission(group.endian));
    ASSERT_EQ(mission.ofType("Cobj").size(), SampleData::MODEL_COUNT) << "the generated mission's layout was not understood";
    for(const MissionDamage::Copy &copy : group.make(mission)) {
        ASSERT_FALSE(Support::TestDeadline::passed()) << "not run: " << copy.name << "; " << Support::TestDeadline::note();
        runOn(copy);
    }
}

const DamageGroup GROUPS[] = {
    {"Truncated", Utilities::Buffer::LITTLE, truncations},
    {"StaticModelBitsFlipped", Utilities::Buffer::LITTLE, staticModelFlips},
    {"MorphModelBitsFlipped", Utilities::Buffer::LITTLE, morphModelFlips},
    {"BonedModelBitsFlipped", Utilities::Buffer::LITTLE, bonedModelFlips},
    {"FontTextureAndChunkBitsFlipped", Utilities::Buffer::LITTLE, otherFlips},
    {"BigEndian", Utilities::Buffer::BIG, bigEndianDamages},
};

INSTANTIATE_TEST_SUITE_P(Damages, ZKModelViewerDamagedTest, testing::ValuesIn(GROUPS),
    [](const testing::TestParamInfo<DamageGroup> &info) { return std::string(info.param.name); });

}
