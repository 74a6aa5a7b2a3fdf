#ifndef GRAPHICS_WINDOW_H
#define GRAPHICS_WINDOW_H

#include <glm/vec2.hpp>

#include <string>
#include <vector>

namespace Graphics {

class Camera;
class Environment;

// The window an environment shows its frames in: title, position, size,
// window mode and the cameras drawn into it, which it owns.
class Window {
public:
    // Results of the int operations.
    static constexpr int DONE = 1;
    static constexpr int REFUSED = 0;
    // Failures of center().
    static constexpr int CENTER_FULL_SCREEN_OR_NOT_ATTACHED = -1;
    static constexpr int CENTER_NO_DISPLAY = -2;
    static constexpr int CENTER_NO_DISPLAY_BOUNDS = -3;
    // Failures of attach().
    static constexpr int ATTACH_NO_SDL_WINDOW = -1;
    static constexpr int ATTACH_NO_GL_CONTEXT = -2;

    // Window modes; only center() looks at them.
    static constexpr unsigned FULL_SCREEN = 0;
    static constexpr unsigned WITHOUT_BORDER = 1;
    static constexpr unsigned WITH_BORDER = 2;

    // A new window of the environment's back end (owned by the caller until
    // it attaches), or null for an environment of another back end.
    static Window *alloc(Environment &environment);

    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;
    // Deletes every camera, in list order.
    virtual ~Window();

    virtual void setWindowTitle(const std::string &title);
    virtual void setPosition(glm::u32vec2 position);
    // DONE; back ends refuse a change they cannot apply.
    virtual int setDimensions(glm::u32vec2 dimensions);
    // On: full screen; off: a window without border.
    virtual void setFullScreen(bool on);
    // Switches the border of a window that is not full screen; in full
    // screen nothing changes.
    virtual void setBoarder(bool on);
    // Places the window in the middle of its display; DONE or a CENTER_ failure.
    virtual int center() = 0;
    // Hands the camera to the window, which deletes it with itself; REFUSED
    // when that camera is already attached.
    virtual int attachCamera(Camera &camera);
    // Deletes the camera and drops it from the list; REFUSED for null or a
    // camera that is not attached.
    virtual int removeCamera(Camera *camera);
    virtual const std::vector<Camera *> &getCameras() const;
    virtual std::string getWindowTitle() const;
    virtual glm::u32vec2 getPosition() const;
    virtual glm::u32vec2 getDimensions() const;
    // Opens the window and binds it to its environment; DONE, REFUSED when the
    // environment already has a window, or an ATTACH_ failure.
    virtual int attach() = 0;

    // FULL_SCREEN, WITHOUT_BORDER or WITH_BORDER.
    unsigned getWindowMode() const { return windowMode; }

protected:
    explicit Window(Environment &environment);

    Environment *environment;

private:
    std::string title;
    glm::u32vec2 position;
    glm::u32vec2 dimensions;
    unsigned windowMode : 2;
    std::vector<Camera *> cameras;
};

}

#endif // GRAPHICS_WINDOW_H
