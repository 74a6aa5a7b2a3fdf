#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_PROGRAM_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_PROGRAM_H

#include <GLES2/gl2.h>

#include <string>

namespace Graphics::SDL2::GLES2::Internal {

class Shader;

// One GL program object, owned. The shaders linked into it are not: they
// must outlive the program or be replaced by the next link.
class Program {
public:
    Program() = default;
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    virtual ~Program();

    // Creates the program on first use, swaps in the two shaders and links.
    // True when GL reports the link as successful.
    bool link(Shader &vertex, Shader &fragment);

    // The linker's log, or a fixed note when it is empty.
    std::string getInfoLog() const;

    GLuint getID() const { return id; }
    const Shader *getVertexShader() const { return vertexShader; }
    const Shader *getFragmentShader() const { return fragmentShader; }

private:
    // Detaches the shader last attached in that slot, then attaches the new one.
    void replaceShader(const Shader *&slot, GLuint &attachedID, Shader &shader);

    bool created = false;
    const Shader *vertexShader = nullptr;
    const Shader *fragmentShader = nullptr;
    // The GL names attached: a Shader given new source holds a new name, so
    // the wrapper alone no longer tells which one to detach.
    GLuint attachedVertexID = 0;
    GLuint attachedFragmentID = 0;
    GLuint id = 0;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_PROGRAM_H
