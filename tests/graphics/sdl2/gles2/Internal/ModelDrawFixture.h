/*
 * Shared fixture for the model renderer tests. Before and after each test it resets the
 * environment's static, morph and skeletal renderers, and it supplies textures to load models
 * with.
 */
#ifndef TESTS_GRAPHICS_SDL2_GLES2_INTERNAL_MODEL_DRAW_FIXTURE_H
#define TESTS_GRAPHICS_SDL2_GLES2_INTERNAL_MODEL_DRAW_FIXTURE_H

#include "graphics/EnvironmentInternalData.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/graphics/ModelFixture.h"

#include <map>
#include <memory>

namespace Support {

// The suite's environment with its three model renderers set up afresh,
// each with the given number of empty model slots, and two textures of
// this fixture's own: id 1 red, id 2 green.
class ModelDrawFixture : public GLContextFixture {
protected:
    static constexpr Rgb RED = {255, 0, 0};
    static constexpr Rgb GREEN = {0, 255, 0};

    void SetUp() override {
        GLContextFixture::SetUp();
        // The unique_ptrs own the textures and the map only points at them, so the map is valid
        // only while the fixture lives.
        red = solidTexture(255, 0, 0);
        green = solidTexture(0, 255, 0);
        textures = {{1, red.get()}, {2, green.get()}};
        OutputCapture quiet(std::cout);
        for(auto *renderer : renderers()) {
            renderer->setupProgram();
            // The renderers belong to the suite's shared environment, so zeroing first drops any
            // models an earlier test left before fresh slots are made.
            renderer->setNumModelTypes(0);
            renderer->setNumModelTypes(MODEL_TYPES);
        }
    }
    void TearDown() override {
        // Emptying the slots releases this test's models before the next test reuses the
        // renderers.
        for(auto *renderer : renderers())
            renderer->setNumModelTypes(0);
    }

    Graphics::EnvironmentInternalData &data() { return environment->getInternalData(); }
    std::array<Graphics::SDL2::GLES2::Internal::StaticModelDraw *, 3> renderers() {
        return {&data().staticModelDraw, &data().morphModelDraw, &data().skeletalModelDraw};
    }

    static constexpr std::size_t MODEL_TYPES = 2;

    std::unique_ptr<Graphics::SDL2::GLES2::Internal::Texture2D> red;
    std::unique_ptr<Graphics::SDL2::GLES2::Internal::Texture2D> green;
    std::map<uint32_t, Graphics::SDL2::GLES2::Internal::Texture2D *> textures;
};

}

#endif // TESTS_GRAPHICS_SDL2_GLES2_INTERNAL_MODEL_DRAW_FIXTURE_H
