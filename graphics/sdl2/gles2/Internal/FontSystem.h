#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_FONT_SYSTEM_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_FONT_SYSTEM_H

namespace Graphics::SDL2::GLES2::Internal {

// FIXME: skeleton only; the overlay fonts are being built.
class FontSystem {
public:
    FontSystem() = default;
    FontSystem(const FontSystem &) = delete;
    FontSystem &operator=(const FontSystem &) = delete;
    ~FontSystem() = default;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_FONT_SYSTEM_H
