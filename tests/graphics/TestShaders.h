#ifndef TESTS_GRAPHICS_TEST_SHADERS_H
#define TESTS_GRAPHICS_TEST_SHADERS_H

namespace Support {

// A textured quad in clip space: "position" and "texCoord" feed it, "Texture"
// is sampled. "unused" is declared but never read, so GLSL drops it.
constexpr const char *QUAD_VERTEX_SHADER = "attribute vec2 position;\n"
                                           "attribute vec2 texCoord;\n"
                                           "attribute vec4 unused;\n"
                                           "varying vec2 coord;\n"
                                           "void main() {\n"
                                           "    coord = texCoord;\n"
                                           "    gl_Position = vec4(position, 0.0, 1.0);\n"
                                           "}\n";

constexpr const char *QUAD_FRAGMENT_SHADER = "uniform sampler2D Texture;\n"
                                             "varying vec2 coord;\n"
                                             "void main() {\n"
                                             "    gl_FragColor = texture2D(Texture, coord);\n"
                                             "}\n";

// Refers to a variable that does not exist.
constexpr const char *BROKEN_FRAGMENT_SHADER = "void main() {\n"
                                               "    gl_FragColor = missingColour;\n"
                                               "}\n";

}

#endif // TESTS_GRAPHICS_TEST_SHADERS_H
