#include "apps/model_viewer/FrameLoop.h"

#include "apps/common/FrameTimer.h"
#include "apps/model_viewer/Session.h"

#include "controls/InputSet.h"
#include "controls/StandardInputSet.h"
#include "controls/System.h"
#include "data/mission/BMPResource.h"
#include "data/mission/ObjResource.h"
#include "graphics/Environment.h"
#include "graphics/EnvironmentInternalData.h"
#include "graphics/ModelInstance.h"
#include "graphics/Text2DBuffer.h"
#include "utilities/Writing/ExportFolder.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cmath>

namespace Apps::ModelViewer {

namespace {

// The keyboard set's input that exports.
constexpr unsigned ACTION_INPUT = Controls::StandardInputSet::ACTION;

// A release of a key less than this long after a step waits for it.
constexpr float STEP_COOLDOWN_SECONDS = 0.5f;

bool isRelease(const Controls::Input &input) {
    return input.getInternalData().changed && input.getInternalData().state < 0.5f;
}

// Writes a resource under its file name; a texture or model kept raw (null
// in the lists) has nothing decoded to write.
void writeResource(const std::string &folder, const Data::Mission::Resource *resource) {
    if(resource == nullptr)
        return;
    const std::string path = folder + resource->getFullName(resource->getIndexWithinTag());
    resource->write(path.c_str(), {});
}

// The model type after index; past the largest int it goes negative, which
// no renderer holds, so the step wraps to model 0 as past the last model.
int32_t nextModelIndex(int32_t index) {
    return static_cast<int32_t>(static_cast<uint32_t>(index) + 1u);
}

// A deleted instance leaves a stale slot in its renderer's model array until
// the renderer is pruned.
void pruneRenderers(Graphics::Environment &environment) {
    Graphics::EnvironmentInternalData &renderers = environment.getInternalData();
    renderers.staticModelDraw.prune();
    renderers.morphModelDraw.prune();
    renderers.skeletalModelDraw.prune();
}

}

FrameLoop::FrameLoop(Session &session, Graphics::Text2DBuffer &overlay, const std::string &exportFolder)
    : environment(session.environment()), overlay(overlay), controls(session.controls()), mission(session.mission()),
      exportFolder(exportFolder), models(Data::Mission::ObjResource::getVector(mission)) {
    Session::PlacedModel first = session.takeFirstModel();
    modelIndex = first.index;
    instance = std::move(first.instance);
}

FrameLoop::~FrameLoop() = default;

void FrameLoop::run(const Common::FrameTimer &clock, Common::FrameTimer::Clock::time_point lastFrame) {
    clock.run(
        lastFrame, Common::FrameTimer::FRAME_PACE, [this] { return controls.isQuit(); },
        [this](std::chrono::nanoseconds frameTime) { runFrame(frameTime); });
}

void FrameLoop::runFrame(std::chrono::nanoseconds frameTime) {
    controls.advanceTime(0.0f);
    // The viewer's one keyboard set, "Player 1".
    const Controls::InputSet &keys = *controls.getInputSet(0);
    if(keys.isChanged())
        readKeys(keys);

    const float seconds = static_cast<float>(frameTime.count()) / 1e9f;
    turnModel(seconds);
    stepModel();
    printOverlay();

    environment.drawFrame();
    environment.advanceTime(seconds);
    overlay.reset();
}

void FrameLoop::readKeys(const Controls::InputSet &keys) {
    for(unsigned index = 0; const Controls::Input *input = keys.getInput(index); index++) {
        if(isRelease(*input)) {
            nextRequested = true;
            break;
        }
    }
    const Controls::Input *action = keys.getInput(ACTION_INPUT);
    if(action != nullptr && isRelease(*action))
        exportOnScreen();
}

// The textures go once per run, since every model refers to them. The
// folder is opened once for the whole export, so that every file lands in
// it; one that cannot be opened leaves each write to say so.
void FrameLoop::exportOnScreen() {
    const Utilities::Writing::ExportFolder pinned(exportFolder);
    if(!texturesExported) {
        for(const Data::Mission::BMPResource *texture : Data::Mission::BMPResource::getVector(mission))
            writeResource(exportFolder, texture);
        texturesExported = true;
    }
    if(modelIndex >= 0 && static_cast<size_t>(modelIndex) < models.size())
        writeResource(exportFolder, models[modelIndex]);
}

// One radian a second about the vertical axis, from the moment the model was placed.
void FrameLoop::turnModel(float seconds) {
    spinTime += seconds;
    const float half = spinTime / 2.0f;
    instance->rotation = glm::quat(std::cos(half), 0.0f, std::sin(half), 0.0f);
    stepCooldown -= seconds;
}

// Several releases during the cooldown give one step.
void FrameLoop::stepModel() {
    if(!nextRequested || !(stepCooldown < 0.0f))
        return;
    instance.reset();
    pruneRenderers(environment);
    instance = std::make_unique<Graphics::ModelInstance>();
    modelIndex = nextModelIndex(modelIndex);
    stepCooldown = STEP_COOLDOWN_SECONDS;
    spinTime = 0.0f;
    if(environment.attachInstanceObj(modelIndex, *instance) != 1) {
        environment.attachInstanceObj(0, *instance);
        modelIndex = 0;
    }
    nextRequested = false;
}

void FrameLoop::printOverlay() {
    overlay.setFont(2);
    overlay.setColor(glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
    overlay.setPosition(glm::vec2(0.0f, 0.0f));
    // A negative index (from --start) shows as its unsigned 32-bit form.
    overlay.print("index = " + std::to_string(static_cast<uint32_t>(modelIndex)));
    if(exportFolder.empty())
        return;
    const std::string &action = controls.getInputSet(0)->getInput(ACTION_INPUT)->getName();
    overlay.setColor(glm::vec4(1.0f, 0.0f, 1.0f, 1.0f));
    overlay.setPosition(glm::vec2(0.0f, 16.0f));
    overlay.print("PRESS the \"" + action + "\" button to export model.");
}

}
