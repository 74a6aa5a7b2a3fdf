#ifndef TESTS_GRAPHICS_TEXTURED_QUAD_H
#define TESTS_GRAPHICS_TEXTURED_QUAD_H

#include "graphics/sdl2/gles2/Internal/Program.h"
#include "graphics/sdl2/gles2/Internal/VertexAttributeArray.h"

#include <GLES2/gl2.h>

namespace Support {

// Fills a size by size window with the texture bound on unit, drawn by a
// program linked from the quad shaders of TestShaders.h; texel row 0 lands at
// the bottom, as glReadPixels counts rows.
inline void drawTexturedQuad(const Graphics::SDL2::GLES2::Internal::Program &program, GLint unit, int size) {
    // x, y, u, v for two triangles.
    const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, -1, 0, 0, 1, 1, 1, 1, -1, 1, 0, 1};
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);

    Graphics::SDL2::GLES2::Internal::VertexAttributeArray attributes;
    attributes.addAttribute("position", 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    attributes.addAttribute(
        "texCoord", 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<const void *>(2 * sizeof(float)));
    attributes.allocate(program);
    attributes.bind();

    glViewport(0, 0, size, size);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(program.getID());
    glUniform1i(glGetUniformLocation(program.getID(), "Texture"), unit);
    glDrawArrays(GL_TRIANGLES, 0, 6);

    attributes.unbind();
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}

}

#endif // TESTS_GRAPHICS_TEXTURED_QUAD_H
