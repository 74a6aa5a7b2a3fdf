#ifndef GRAPHICS_MODEL_INSTANCE_H
#define GRAPHICS_MODEL_INSTANCE_H

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Graphics {

// FIXME: skeleton only; the instance registry is being built.
class ModelInstance {
public:
    ModelInstance() = default;
    ModelInstance(const ModelInstance &) = delete;
    ModelInstance &operator=(const ModelInstance &) = delete;
    virtual ~ModelInstance() = default;

    glm::vec3 position = glm::vec3(0.0f);
    glm::quat rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
    float time = 0.0f;
};

}

#endif // GRAPHICS_MODEL_INSTANCE_H
