#ifndef GRAPHICS_ENVIRONMENT_H
#define GRAPHICS_ENVIRONMENT_H

namespace Graphics {

class Window;

namespace SDL2::GLES2 {
class Window;
}

// The rendering environment. So far only its hold on the window it draws
// into: a window binds itself here when it attaches, and from then on the
// environment owns it.
class Environment {
public:
    Environment() = default;
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;
    // Deletes the window, which ends its cameras.
    virtual ~Environment();

    // The bound window, or null before a window attached.
    Window *getWindow() const { return window; }

private:
    // Attaching is the only way a window gets here.
    friend class SDL2::GLES2::Window;

    Window *window = nullptr;
};

}

#endif // GRAPHICS_ENVIRONMENT_H
