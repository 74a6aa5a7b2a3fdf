#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_SHADER_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_SHADER_H

#include <GLES2/gl2.h>

#include <string>

namespace Graphics::SDL2::GLES2::Internal {

// One GL shader object, owned: deleted with the wrapper or when a new source
// replaces it.
class Shader {
public:
    Shader() = default;
    Shader(const Shader &) = delete;
    Shader &operator=(const Shader &) = delete;
    virtual ~Shader();

    // Replaces the held shader by a new one of that type (GL_VERTEX_SHADER or
    // GL_FRAGMENT_SHADER) compiled from the zero-terminated source. The compile
    // status is left to the link of the program that uses it.
    void setShader(GLenum type, const char *source);

    // The compiler's log, or "This shader has no info log." when it is empty.
    std::string getInfoLog() const;

    // 0 while no shader is held.
    GLenum getType() const { return type; }
    GLuint getID() const { return id; }

private:
    GLenum type = 0;
    GLuint id = 0;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_SHADER_H
