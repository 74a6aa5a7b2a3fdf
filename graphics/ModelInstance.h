#ifndef GRAPHICS_MODEL_INSTANCE_H
#define GRAPHICS_MODEL_INSTANCE_H

#include "graphics/ElementInternalData.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <memory>

namespace Graphics {

namespace SDL2::GLES2::Internal {
class StaticModelDraw;
}

// One placed, oriented copy of a model. Environment::attachInstanceObj
// registers it with the renderer that holds its model's mesh; deleting it
// takes it out again.
class ModelInstance : public ElementInternalData {
public:
    // Where a registered instance sits: its renderer's model array and its
    // slot in that array's instance list. Defined with the model arrays.
    struct Place;

    ModelInstance();
    // Moves the last live instance of its model array into its slot; an
    // instance that was never registered (or outlived its renderer) leaves
    // nothing to undo.
    ~ModelInstance() override;

    // Null while the instance is not registered.
    const Place *getPlace() const { return place.get(); }

    // World units.
    glm::vec3 position = glm::vec3(0.0f);
    // Stored x, y, z, w; all zero at first, which turns into the identity.
    glm::quat rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
    // Animation time in frames.
    float time = 0.0f;

private:
    // The renderers keep the registry and so the place.
    friend class SDL2::GLES2::Internal::StaticModelDraw;

    std::unique_ptr<Place> place;
};

}

#endif // GRAPHICS_MODEL_INSTANCE_H
