/*
 * Wraps one GL program object. link makes the object on first use, swaps each shader slot by
 * detaching the GL name recorded at the previous attach, then links and returns GL's link status.
 * The destructor deletes the object only once link has created it, and getInfoLog copies the
 * linker log through a buffer sized by GL_INFO_LOG_LENGTH.
 */
#include "graphics/sdl2/gles2/Internal/Program.h"

#include "graphics/sdl2/gles2/Internal/Shader.h"

#include <vector>

namespace Graphics::SDL2::GLES2::Internal {

Program::~Program() {
    if(created)
        glDeleteProgram(id);
    created = false;
    vertexShader = nullptr;
    fragmentShader = nullptr;
    id = 0;
}

void Program::replaceShader(const Shader *&slot, GLuint &attachedID, Shader &shader) {
    if(slot != nullptr)
        glDetachShader(id, attachedID);
    glAttachShader(id, shader.getID());
    slot = &shader;
    attachedID = shader.getID();
}

bool Program::link(Shader &vertex, Shader &fragment) {
    // A relink reuses the same program name, so a uniform location read earlier still refers to
    // it.
    if(!created) {
        created = true;
        id = glCreateProgram();
    }
    replaceShader(vertexShader, attachedVertexID, vertex);
    replaceShader(fragmentShader, attachedFragmentID, fragment);

    glLinkProgram(id);
    GLint status = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

std::string Program::getInfoLog() const {
    // Stays 0 when GL refuses the query (no program yet).
    GLint length = 0;
    glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
    if(length <= 0)
        return "There is no error log. Hopefully, the shaders have the error log.";

    std::vector<GLchar> log(length);
    GLsizei written = 0;
    glGetProgramInfoLog(id, length, &written, log.data());
    // written leaves out the terminating zero, so the string ends at the last character of the
    // log.
    return std::string(log.data(), written);
}

}
