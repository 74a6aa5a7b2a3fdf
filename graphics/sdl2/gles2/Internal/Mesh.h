#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_MESH_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_MESH_H

#include "graphics/sdl2/gles2/Internal/VertexAttributeArray.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Utilities {
class ModelBuilder;
}

namespace Graphics::SDL2::GLES2::Internal {

class Program;
class Texture2D;

// A model on the GPU: one static vertex buffer holding the builder's
// vertices followed by all its morph frames, the attribute layout the
// drawing program reads, and one draw command per material. A morph frame
// is picked by attribute offsets alone, without uploading again.
class Mesh {
public:
    // A run of vertices drawn with one texture (none: whatever unit 0 holds).
    struct DrawCommand {
        GLint first;
        GLsizei count;
        const Texture2D *texture;
    };

    // The program is the drawing renderer's; it must outlive the mesh.
    explicit Mesh(const Program &program);
    Mesh(const Mesh &) = delete;
    Mesh &operator=(const Mesh &) = delete;
    virtual ~Mesh();

    // Uploads the builder's vertices and morph frames, points the builder's
    // scalar and vector components at the program's attributes (dropping
    // those it does not read, with a warning), and makes a draw command per
    // material. A material's texture is its id's entry in textures, else the
    // entry of the smallest id, else none. The builder is only read.
    void setup(const Utilities::ModelBuilder &builder, const std::map<uint32_t, Texture2D *> &textures);

    // Binds the buffer and enables the attributes; prints "This vertex_array
    // has a problem " and the GL error, when there is one.
    void bindArray() const;
    // Draws every command, binding its texture on unit 0 for that sampler
    // uniform; prints "glDrawArrays could have a problem! " and the GL error
    // after a draw that raised one, and goes on.
    void noPreBindDraw(GLint textureUniform) const;
    // Disables the attributes bindArray enabled.
    void unbindArray() const;

    const VertexAttributeArray &getAttributes() const { return attributes; }
    const std::vector<DrawCommand> &getDrawCommands() const { return drawCommands; }
    GLuint getBuffer() const { return buffer; }
    uint32_t getVertexCount() const { return vertexCount; }
    // Bytes of the builder's vertices, which the first morph frame follows.
    uint32_t getBaseFrameSize() const { return baseFrameSize; }
    // Bytes of one morph frame, 0 without morph frames.
    uint32_t getMorphFrameSize() const { return morphFrameSize; }
    uint32_t getMorphFrameCount() const { return morphFrameCount; }
    // Morph frames for a morph mesh, animation frames for a boned one, else 0.
    uint32_t getFrameCount() const { return frameCount; }
    void setFrameCount(uint32_t count) { frameCount = count; }

private:
    void upload(const Utilities::ModelBuilder &builder);
    void addAttributes(const Utilities::ModelBuilder &builder);
    void addDrawCommands(const Utilities::ModelBuilder &builder, const std::map<uint32_t, Texture2D *> &textures);

    const Program &program;
    GLuint buffer = 0;
    bool created = false;
    VertexAttributeArray attributes;
    std::vector<DrawCommand> drawCommands;
    GLenum mode = GL_TRIANGLES;
    uint32_t vertexCount = 0;
    uint32_t baseFrameSize = 0;
    uint32_t morphFrameSize = 0;
    uint32_t morphFrameCount = 0;
    uint32_t frameCount = 0;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_MESH_H
