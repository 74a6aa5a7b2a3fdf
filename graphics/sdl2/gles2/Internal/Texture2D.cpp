/*
 * Wraps one GL texture name that is generated lazily. setFilters and setImage each call create,
 * which generates the name only the first time, and then bind the texture on the given unit before
 * changing its state. The destructor deletes the name only if it was ever generated.
 */
#include "graphics/sdl2/gles2/Internal/Texture2D.h"

namespace Graphics::SDL2::GLES2::Internal {

Texture2D::~Texture2D() {
    if(created)
        glDeleteTextures(1, &id);
}

void Texture2D::create() {
    if(created)
        return;
    glGenTextures(1, &id);
    created = true;
}

void Texture2D::bind(GLuint unit) const {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, id);
}

void Texture2D::setFilters(GLuint unit) {
    create();
    bind(unit);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void Texture2D::setImage(GLuint unit, GLint format, GLsizei width, GLsizei height, const void *pixels) {
    create();
    bind(unit);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
}

}
