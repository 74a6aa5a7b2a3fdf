/*
 * Owns one GL shader object: setShader deletes any held object, then creates and compiles a new
 * one, and getInfoLog reads the compiler log into a buffer sized by GL_INFO_LOG_LENGTH.
 */
#include "graphics/sdl2/gles2/Internal/Shader.h"

#include <vector>

namespace Graphics::SDL2::GLES2::Internal {

Shader::~Shader() {
    if(type != 0)
        glDeleteShader(id);
    type = 0;
    id = 0;
}

void Shader::setShader(GLenum shaderType, const char *source) {
    // A program this object is still attached to keeps it alive in GL until it is detached.
    if(type != 0)
        glDeleteShader(id);
    type = shaderType;
    id = glCreateShader(type);
    glShaderSource(id, 1, &source, nullptr);
    glCompileShader(id);
}

std::string Shader::getInfoLog() const {
    // Stays 0 when GL refuses the query (no shader held).
    GLint length = 0;
    glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
    if(length < 1)
        return "This shader has no info log.";

    std::vector<GLchar> log(length);
    GLsizei written = 0;
    glGetShaderInfoLog(id, length, &written, log.data());
    return std::string(log.data(), written);
}

}
