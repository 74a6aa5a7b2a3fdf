#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_TEXTURE_2D_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_TEXTURE_2D_H

#include <GLES2/gl2.h>

namespace Graphics::SDL2::GLES2::Internal {

// One GL 2D texture, owned; its name is made on first use.
class Texture2D {
public:
    Texture2D() = default;
    Texture2D(const Texture2D &) = delete;
    Texture2D &operator=(const Texture2D &) = delete;
    virtual ~Texture2D();

    // Binds the texture on that unit and sets nearest magnification, linear
    // minification without mipmaps and repeating wrap on both axes.
    void setFilters(GLuint unit);

    // Binds the texture on that unit and uploads level 0 from pixels of
    // unsigned bytes, with format as both internal and external format.
    void setImage(GLuint unit, GLint format, GLsizei width, GLsizei height, const void *pixels);

    GLuint getID() const { return id; }

private:
    void create();
    void bind(GLuint unit) const;

    GLuint id = 0;
    bool created = false;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_TEXTURE_2D_H
