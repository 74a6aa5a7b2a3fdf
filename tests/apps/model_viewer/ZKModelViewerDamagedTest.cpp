// The viewer on damaged copies of the generated default mission: cut short,
// or with one bit flipped where the models, fonts, textures and chunk
// headers lie. Every run must either show its window, draw, export and end
// cleanly when asked to, or stop with its one-line message; none may crash,
// hang or trip a sanitizer.
#include "ModelViewerFixture.h"

#include "tests/support/TestDeadline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

using Support::ViewerDriver;
using namespace ModelViewerTest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readBytes(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool writeBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// Where the resources of a mission file lie. The file is a run of "SHOC"
// chunks (tag, size counting the 8 header bytes, 8 bytes, then an inner tag
// at 16): "SHDR" opens a resource, whose type tag is at 24; each "SDAT"
// after it holds payload bytes from 20 to the chunk's end. A little-endian
// file stores every tag and size byte-reversed.
struct Layout {
    struct Span {
        size_t begin;
        size_t end;
    };
    struct Resource {
        std::string type;
        // Where its "SHOC" header chunk starts.
        size_t headerChunk;
        std::vector<Span> data;
    };
    std::vector<Resource> resources;

    // The resources of a type ("Cobj", "Cfnt", "Cbmp") in file order.
    std::vector<const Resource *> ofType(const std::string &type) const {
        std::vector<const Resource *> found;
        for(const Resource &resource : resources) {
            if(resource.type == type)
                found.push_back(&resource);
        }
        return found;
    }
};

std::string readTag(const Bytes &file, size_t at, bool little) {
    std::string tag(reinterpret_cast<const char *>(&file[at]), 4);
    return little ? std::string(tag.rbegin(), tag.rend()) : tag;
}

uint32_t readSize(const Bytes &file, size_t at, bool little) {
    uint32_t value = 0;
    for(int i = 0; i < 4; i++)
        value |= static_cast<uint32_t>(file[at + (little ? i : 3 - i)]) << (8 * i);
    return value;
}

Layout readLayout(const Bytes &file) {
    Layout layout;
    const bool little = file.size() >= 4 && std::memcmp(file.data(), "LRTC", 4) == 0;
    for(size_t at = 0; at + 28 <= file.size();) {
        const uint32_t size = readSize(file, at + 4, little);
        if(size < 8 || size > file.size() - at)
            break;
        if(readTag(file, at, little) == "SHOC") {
            const std::string inner = readTag(file, at + 16, little);
            if(inner == "SHDR")
                layout.resources.push_back({readTag(file, at + 24, little), at, {}});
            else if(inner == "SDAT" && !layout.resources.empty())
                layout.resources.back().data.push_back({at + 20, at + size});
        }
        at += size;
    }
    return layout;
}

struct Damage {
    std::string name;
    Bytes file;
};

Damage cut(const std::string &name, const Bytes &file, size_t length) {
    return {name + " cut at " + std::to_string(length), Bytes(file.begin(), file.begin() + std::min(length, file.size()))};
}

// Flips bit (at % 8) of the byte at, so neighbouring cases flip different bits.
Damage flip(const std::string &name, const Bytes &file, size_t at) {
    Damage damage{name + " bit flipped at " + std::to_string(at), file};
    if(at < damage.file.size())
        damage.file[at] ^= static_cast<uint8_t>(1u << (at % 8));
    return damage;
}

// Sets a chunk's size field to a value far past the end of the file.
Damage oversize(const std::string &name, const Bytes &file, size_t chunk) {
    Damage damage{name + " chunk size at " + std::to_string(chunk) + " past the end", file};
    for(int i = 4; i < 8; i++)
        damage.file[chunk + i] = 0x7F;
    return damage;
}

size_t middle(const Layout::Span &span) {
    return span.begin + (span.end - span.begin) / 2;
}

std::vector<Damage> truncations(const Bytes &file, const Layout &layout) {
    std::vector<Damage> damages = {
        cut("file", file, 9), cut("file", file, 100), cut("file", file, file.size() / 2), cut("file", file, file.size() - 1)};
    const Layout::Resource &font = *layout.ofType("Cfnt").at(0);
    damages.push_back(cut("font header", file, font.headerChunk + 40));
    damages.push_back(cut("font data", file, middle(font.data.at(0))));
    for(const Layout::Resource *model : layout.ofType("Cobj")) {
        damages.push_back(cut("model data start", file, model->data.at(0).begin + 16));
        damages.push_back(cut("model data", file, middle(model->data.at(0))));
    }
    return damages;
}

// The first bytes of a model hold its chunk tags, sizes and counts.
std::vector<Damage> modelFlips(const Bytes &file, const Layout &layout, unsigned model) {
    const Layout::Span &data = layout.ofType("Cobj").at(model)->data.at(0);
    std::vector<Damage> damages;
    for(size_t offset : {4u, 9u, 14u, 23u, 37u})
        damages.push_back(flip("model " + std::to_string(model), file, data.begin + offset));
    damages.push_back(flip("model " + std::to_string(model), file, middle(data)));
    return damages;
}

// The models of the generated mission in container order.
std::vector<Damage> staticModelFlips(const Bytes &file, const Layout &layout) {
    return modelFlips(file, layout, 0);
}
std::vector<Damage> morphModelFlips(const Bytes &file, const Layout &layout) {
    return modelFlips(file, layout, 1);
}
std::vector<Damage> bonedModelFlips(const Bytes &file, const Layout &layout) {
    return modelFlips(file, layout, 2);
}

std::vector<Damage> otherFlips(const Bytes &file, const Layout &layout) {
    const Layout::Resource &font = *layout.ofType("Cfnt").at(0);
    const Layout::Resource &texture = *layout.ofType("Cbmp").at(0);
    const Layout::Resource &model = *layout.ofType("Cobj").at(0);
    return {
        flip("font", file, font.data.at(0).begin + 2),
        flip("font", file, font.data.at(0).begin + 13),
        flip("font", file, font.data.at(0).begin + 30),
        flip("texture", file, texture.data.at(0).begin + 5),
        flip("texture", file, texture.data.at(0).begin + 9),
        flip("model type tag", file, model.headerChunk + 25),
        oversize("model header", file, model.headerChunk),
        oversize("model data", file, model.data.at(0).begin - 20),
    };
}

std::vector<Damage> bigEndianDamages(const Bytes &file, const Layout &layout) {
    std::vector<Damage> damages;
    for(const Layout::Resource *model : layout.ofType("Cobj")) {
        damages.push_back(cut("big-endian model data", file, middle(model->data.at(0))));
        damages.push_back(flip("big-endian model", file, model->data.at(0).begin + 13));
    }
    return damages;
}

struct DamageGroup {
    const char *name;
    bool bigEndian;
    std::vector<Damage> (*make)(const Bytes &file, const Layout &layout);
};

// Names the group in test listings.
void PrintTo(const DamageGroup &group, std::ostream *stream) {
    *stream << group.name;
}

class ZKModelViewerDamagedTest : public ModelViewerFixture, public testing::WithParamInterface<DamageGroup> {
protected:
    // The damaged copy replaces the default mission; everything else of the
    // data folder stays as generated.
    void runOn(const Damage &damage) {
        SCOPED_TRACE(damage.name);
        ASSERT_TRUE(writeBytes(work.file(DEFAULT_MISSION_FILE), damage.file));
        ASSERT_EQ(std::system(("rm -f " + work.file("out") + "/*").c_str()), 0);
        auto viewer = launch({"--model-path", "out", "--width", "160", "--height", "120"}, {}, 60s);
        const auto running = [&] { return viewer->poll().ending == ViewerDriver::Ending::RUNNING; };

        bool shown = false;
        EXPECT_TRUE(ViewerDriver::waitFor(
            [&] {
                shown = viewer->waitForWindow(TITLE, 50ms);
                return shown || !running();
            },
            30s))
            << "neither a window nor an end" << deadlineNote();
        if(shown) {
            // Export and step, and end. SDL queues the end after the keys sent
            // before it, and the frame in which it arrives is still completed,
            // so the frame loop handles them whenever it runs. A viewer that
            // stops by itself meanwhile takes no more keys: a key that cannot
            // be sent is only a fault when the viewer goes on running.
            const auto send = [&](bool sent) {
                EXPECT_TRUE(sent || ViewerDriver::waitFor([&] { return !running(); }, 10s))
                    << "a key did not reach the running viewer";
            };
            send(viewer->keyTap("a"));
            send(viewer->keyTap("j"));
            send(viewer->terminate());
        }
        const ViewerDriver::Exit exit = viewer->wait();
        const std::vector<std::string> errors = viewer->errorLines();
        const std::string errorText = joined(errors);
        EXPECT_EQ(errorText.find("Sanitizer"), std::string::npos) << errorText;
        EXPECT_EQ(errorText.find("runtime error"), std::string::npos) << errorText;
        if(exit.exitedWith(0))
            return;
        // Otherwise it stopped with its one line.
        EXPECT_TRUE(exit.exitedWith(1)) << exit.describe() << deadlineNote() << "\n" << errorText;
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().rfind("ZKModelViewer: stopped by an error", 0), 0u) << errorText;
    }
};

TEST_P(ZKModelViewerDamagedTest, EndsCleanlyOrStopsWithAMessage) {
    const DamageGroup &group = GetParam();
    std::string source = work.file(DEFAULT_MISSION_FILE);
    Support::ScratchFolder bigEndian;
    if(group.bigEndian) {
        ASSERT_EQ(std::system((ZK_MAKE_SAMPLE_DATA " " + bigEndian.path() + " --big > /dev/null").c_str()), 0);
        source = bigEndian.file(DEFAULT_MISSION_FILE);
    }
    const Bytes file = readBytes(source);
    const Layout layout = readLayout(file);
    ASSERT_EQ(layout.ofType("Cobj").size(), 3u) << "the generated mission's layout was not understood";
    for(const Damage &damage : group.make(file, layout)) {
        ASSERT_FALSE(Support::TestDeadline::passed()) << "not run: " << damage.name << "; " << Support::TestDeadline::note();
        runOn(damage);
    }
}

const DamageGroup GROUPS[] = {
    {"Truncated", false, truncations},
    {"StaticModelBitsFlipped", false, staticModelFlips},
    {"MorphModelBitsFlipped", false, morphModelFlips},
    {"BonedModelBitsFlipped", false, bonedModelFlips},
    {"FontTextureAndChunkBitsFlipped", false, otherFlips},
    {"BigEndian", true, bigEndianDamages},
};

INSTANTIATE_TEST_SUITE_P(Damages, ZKModelViewerDamagedTest, testing::ValuesIn(GROUPS),
    [](const testing::TestParamInfo<DamageGroup> &info) { return std::string(info.param.name); });

}
