#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_GL_ERRORS_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_GL_ERRORS_H

namespace Graphics::SDL2::GLES2::Internal {

// Drains glGetError, printing one line per code on standard output: the site
// text (such as "GL_ERROR 351: 0x") and the code in lower-case hexadecimal.
// Returns the number of codes printed.
int reportGLErrors(const char *siteText);

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_GL_ERRORS_H
