#include "VirtualDisplay.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Support {

namespace {

// Xvfb writes the display number and a newline once it takes connections.
std::string readDisplayNumber(int descriptor, std::chrono::steady_clock::time_point deadline) {
    std::string number;
    char character;
    while(std::chrono::steady_clock::now() < deadline) {
        pollfd waiting = {descriptor, POLLIN, 0};
        if(poll(&waiting, 1, 100) <= 0)
            continue;
        ssize_t got = read(descriptor, &character, 1);
        if(got == 0 || (got < 0 && errno != EINTR))
            break;
        if(got == 1 && character == '\n')
            return number;
        if(got == 1)
            number += character;
    }
    return "";
}

// The 8-bit value of the channel a mask selects. A capture is read while a
// slow machine waits on it, so the mask's shift is found once, not per pixel.
class Channel {
public:
    explicit Channel(uint32_t mask) : mask(mask) {
        while(mask != 0 && (mask >> shift & 1) == 0)
            shift++;
        maximum = mask != 0 ? mask >> shift : 1;
    }
    uint8_t of(uint32_t pixel) const {
        const uint64_t value = (pixel & mask) >> shift;
        return static_cast<uint8_t>(maximum == 255 ? value : value * 255 / maximum);
    }

private:
    uint32_t mask;
    unsigned shift = 0;
    uint64_t maximum = 1;
};

uint32_t readU32(const uint8_t *bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Replies that xcb allocates, freed with free().
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> own(Reply *reply) {
    return Owned<Reply>(reply, &std::free);
}

// The keysym of the left shift key, which types the second keysym of a keycode.
constexpr xcb_keysym_t SHIFT_KEYSYM = 0xFFE1;

}

// One connection to the display through libxcb, which pairs every reply or
// error with its request by sequence number and queues the events that the
// server sends unasked (such as the MappingNotify every client gets when
// another changes the keyboard map): an event is never taken for a reply,
// and a request that fails leaves the next one in step. The queued events
// are dropped before each request, and a changed keyboard map is read anew.
class VirtualDisplay::Connection {
public:
    // Where a key is: its keycode and whether it needs shift.
    struct Key {
        xcb_keycode_t keycode = 0;
        bool shifted = false;
    };

    explicit Connection(const std::string &displayName) : connection(xcb_connect(displayName.c_str(), &screenNumber)) {
        opened = !xcb_connection_has_error(connection) && readLayout();
        if(opened)
            netWmName = internAtom("_NET_WM_NAME");
    }
    ~Connection() { xcb_disconnect(connection); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // False once the connection has failed: the server went away or broke it off.
    bool isOpen() const { return opened && !xcb_connection_has_error(connection); }
    const PixelLayout &getPixels() const { return pixels; }
    xcb_window_t getRoot() const { return root; }

    // The atom of name, made when there is none yet; 0 on an error.
    xcb_atom_t internAtom(const std::string &atomName) {
        dropEvents();
        auto reply = own(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(atomName.size()), atomName.data()), nullptr));
        return reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // A 32-bit client message to the window's owner. True once the server
    // has handled it: the checked request waits for the server's answer.
    bool sendClientMessage(xcb_window_t window, xcb_atom_t type, uint32_t value) {
        dropEvents();
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        message.data.data32[0] = value;
        message.data.data32[1] = XCB_CURRENT_TIME;
        return succeeded(
            xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message)));
    }

    // A rectangle of the root window in ZPixmap format, all planes: the
    // root's pixels with every window on it, as the server holds them between
    // two requests, so never half of a frame that a program is putting on the
    // screen. The rectangle must lie on the screen; empty on an error.
    ScreenImage getImage(int16_t x, int16_t y, uint16_t width, uint16_t height) {
        dropEvents();
        auto reply = own(xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, width, height, ~0u), nullptr));
        if(reply == nullptr)
            return {};
        const int length = xcb_get_image_data_length(reply.get());
        return fromZPixmap(xcb_get_image_data(reply.get()), length > 0 ? size_t(length) : 0, pixels, width, height);
    }

    // The window's size, and its corner's place on the root for its place on
    // the screen, asked together so that they cost one round trip.
    bool getWindowRectangle(xcb_window_t window, Rectangle &rectangle) {
        dropEvents();
        const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(connection, window);
        const xcb_translate_coordinates_cookie_t placeAsked = xcb_translate_coordinates(connection, window, root, 0, 0);
        auto geometry = own(xcb_get_geometry_reply(connection, geometryAsked, nullptr));
        auto place = own(xcb_translate_coordinates_reply(connection, placeAsked, nullptr));
        if(geometry == nullptr || place == nullptr)
            return false;
        rectangle = {place->dst_x, place->dst_y, geometry->width, geometry->height};
        return true;
    }

    // A window over the rectangle of window, filled by the server with the
    // pixel, and passed over by any window manager (override-redirect), so
    // that it lies where it was put, above every other window; mapped once
    // the server has handled it. XCB_WINDOW_NONE on an error.
    xcb_window_t cover(xcb_window_t window, uint32_t pixel) {
        Rectangle rectangle;
        if(!getWindowRectangle(window, rectangle))
            return XCB_WINDOW_NONE;
        const xcb_window_t cover = xcb_generate_id(connection);
        // In the order of their bits in the mask.
        const uint32_t values[] = {pixel, 1};
        if(!succeeded(xcb_create_window_checked(connection, XCB_COPY_FROM_PARENT, cover, root, static_cast<int16_t>(rectangle.x),
               static_cast<int16_t>(rectangle.y), static_cast<uint16_t>(rectangle.width), static_cast<uint16_t>(rectangle.height),
               0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values)))
            return XCB_WINDOW_NONE;
        if(!succeeded(xcb_map_window_checked(connection, cover))) {
            removeWindow(cover);
            return XCB_WINDOW_NONE;
        }
        return cover;
    }

    bool removeWindow(xcb_window_t window) {
        dropEvents();
        return succeeded(xcb_destroy_window_checked(connection, window));
    }

    // The key that types keysym, without shift where one does, or else with
    // shift; keycode 0 when none does (or the map cannot be read).
    Key keyOf(xcb_keysym_t keysym) {
        dropEvents();
        if(keysymsPerKeycode == 0 && !readKeyboardMap())
            return {};
        for(size_t level = 0; level < std::min<size_t>(keysymsPerKeycode, 2); level++) {
            for(size_t index = 0; index < keysyms.size() / keysymsPerKeycode; index++) {
                if(keysyms[index * keysymsPerKeycode + level] == keysym)
                    return {static_cast<xcb_keycode_t>(minimumKeycode + index), level == 1};
            }
        }
        return {};
    }

    // The viewable window below parent, or parent itself, whose title is
    // title; XCB_WINDOW_NONE when there is none. The children's states and
    // names are asked for together, so that a level costs one round trip.
    xcb_window_t findWindow(xcb_window_t parent, const std::string &title) {
        dropEvents();
        auto tree = own(xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr));
        if(tree == nullptr)
            return XCB_WINDOW_NONE;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        std::vector<xcb_get_window_attributes_cookie_t> states;
        std::vector<xcb_get_property_cookie_t> names, plainNames;
        for(int child = 0; child < count; child++) {
            states.push_back(xcb_get_window_attributes(connection, children[child]));
            names.push_back(titleRequest(children[child], netWmName));
            plainNames.push_back(titleRequest(children[child], XCB_ATOM_WM_NAME));
        }
        std::vector<xcb_window_t> viewable;
        xcb_window_t found = XCB_WINDOW_NONE;
        for(int child = 0; child < count; child++) {
            auto state = own(xcb_get_window_attributes_reply(connection, states[child], nullptr));
            const std::string name = titleOf(names[child]), plainName = titleOf(plainNames[child]);
            if(state == nullptr || state->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            if(found == XCB_WINDOW_NONE && (name.empty() ? plainName : name) == title)
                found = children[child];
            viewable.push_back(children[child]);
        }
        for(size_t child = 0; child < viewable.size() && found == XCB_WINDOW_NONE; child++)
            found = findWindow(viewable[child], title);
        return found;
    }

    // A key press or release through XTEST, which the server delivers as
    // from the keyboard to the window with its focus: a press gives the
    // window the focus first. A shifted key is pressed after shift and
    // released before it. True once the server has handled all of it.
    bool sendKey(xcb_window_t window, const Key &key, bool press) {
        dropEvents();
        if(!hasXtest() || (press && !focus(window)))
            return false;
        const Key shift = key.shifted ? keyOf(SHIFT_KEYSYM) : Key();
        if(key.shifted && shift.keycode == 0)
            return false;
        std::vector<xcb_keycode_t> sequence = {key.keycode};
        if(key.shifted)
            sequence.insert(press ? sequence.begin() : sequence.end(), shift.keycode);
        bool sent = true;
        for(xcb_keycode_t keycode : sequence)
            sent = sent && fakeInput(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode);
        return sent;
    }

    // A button press or release through XTEST, at the pointer.
    bool sendButton(uint8_t button, bool press) {
        dropEvents();
        return hasXtest() && fakeInput(press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button);
    }

    // A move of the pointer through XTEST to (x, y) of the window, in the
    // root's coordinates, which the server delivers as motion from the mouse.
    bool movePointer(xcb_window_t window, int x, int y) {
        Rectangle rectangle;
        if(!hasXtest() || !getWindowRectangle(window, rectangle))
            return false;
        const auto rootX = static_cast<int16_t>(rectangle.x + x), rootY = static_cast<int16_t>(rectangle.y + y);
        return succeeded(xcb_test_fake_input_checked(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, rootX, rootY, 0));
    }

private:
    int screenNumber = 0;
    xcb_connection_t *connection;
    bool opened = false;
    xcb_window_t root = XCB_WINDOW_NONE;
    // The property of a window's title in UTF-8, which SDL sets beside WM_NAME.
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    PixelLayout pixels;
    xcb_keycode_t minimumKeycode = 8;
    xcb_keycode_t maximumKeycode = 255;
    // The keyboard map, read on first use and again after it changed
    // (keysymsPerKeycode 0 until then).
    std::vector<xcb_keysym_t> keysyms;
    size_t keysymsPerKeycode = 0;

    // The requested screen's root window, and how the pixels of its root
    // depth lie in an image: the pixmap format of that depth and the masks of
    // the root visual. False when the server tells none of them.
    bool readLayout() {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        for(int skipped = 0; screens.rem > 0 && skipped < screenNumber; skipped++)
            xcb_screen_next(&screens);
        if(screens.rem <= 0)
            return false;
        const xcb_screen_t &screen = *screens.data;
        root = screen.root;
        minimumKeycode = setup->min_keycode;
        maximumKeycode = setup->max_keycode;
        pixels.mostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
        for(auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0; xcb_format_next(&format)) {
            if(format.data->depth == screen.root_depth) {
                pixels.bitsPerPixel = format.data->bits_per_pixel;
                pixels.scanlinePad = format.data->scanline_pad;
            }
        }
        for(auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem > 0; xcb_depth_next(&depth)) {
            for(auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0; xcb_visualtype_next(&visual)) {
                if(visual.data->visual_id == screen.root_visual) {
                    pixels.redMask = visual.data->red_mask;
                    pixels.greenMask = visual.data->green_mask;
                    pixels.blueMask = visual.data->blue_mask;
                }
            }
        }
        return pixels.bitsPerPixel != 0 && pixels.redMask != 0;
    }

    // Drops the events queued so far; a changed keyboard map is read again
    // when next needed.
    void dropEvents() {
        while(xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if((event->response_type & 0x7F) == XCB_MAPPING_NOTIFY)
                keysymsPerKeycode = 0;
            std::free(event);
        }
    }

    bool readKeyboardMap() {
        if(maximumKeycode < minimumKeycode)
            return false;
        const auto count = static_cast<uint8_t>(maximumKeycode - minimumKeycode + 1);
        auto reply =
            own(xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, minimumKeycode, count), nullptr));
        if(reply == nullptr || reply->keysyms_per_keycode == 0)
            return false;
        const xcb_keysym_t *first = xcb_get_keyboard_mapping_keysyms(reply.get());
        keysyms.assign(first, first + std::max(xcb_get_keyboard_mapping_keysyms_length(reply.get()), 0));
        keysymsPerKeycode = reply->keysyms_per_keycode;
        return true;
    }

    bool hasXtest() {
        const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection, &xcb_test_id);
        return xtest != nullptr && xtest->present;
    }

    // detail is the keycode of a key or the number of a button.
    bool fakeInput(uint8_t type, uint8_t detail) {
        return succeeded(xcb_test_fake_input_checked(connection, type, detail, XCB_CURRENT_TIME, root, 0, 0, 0));
    }

    // Gives the window the keyboard's focus unless it has it; when the
    // window goes, the focus goes back to wherever the pointer is.
    bool focus(xcb_window_t window) {
        auto focused = own(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        if(focused == nullptr)
            return false;
        return focused->focus == window ||
            succeeded(xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME));
    }

    // The bytes of a title read at the most: the windows here have short ones.
    static constexpr uint32_t LONGEST_TITLE = 256;

    xcb_get_property_cookie_t titleRequest(xcb_window_t window, xcb_atom_t property) {
        return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, LONGEST_TITLE / 4);
    }

    // The text of an 8-bit title property; empty when it has none.
    std::string titleOf(xcb_get_property_cookie_t request) {
        auto reply = own(xcb_get_property_reply(connection, request, nullptr));
        if(reply == nullptr || reply->format != 8)
            return "";
        const auto *text = static_cast<const char *>(xcb_get_property_value(reply.get()));
        return std::string(text, static_cast<size_t>(std::max(xcb_get_property_value_length(reply.get()), 0)));
    }

    // Waits for the server's answer to a request without a reply: true when it took it.
    bool succeeded(xcb_void_cookie_t request) {
        auto error = own(xcb_request_check(connection, request));
        return error == nullptr && !xcb_connection_has_error(connection);
    }
};

VirtualDisplay::VirtualDisplay() = default;

VirtualDisplay::~VirtualDisplay() {
    stop();
}

int VirtualDisplay::start() {
    if(server.isStarted())
        return ALREADY_STARTED;
    int number[2];
    if(pipe2(number, O_CLOEXEC) != 0)
        return CANNOT_RUN_XVFB;
    int log = open(folder.file("xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ChildProcess::Launch launch;
    // -r: no key autorepeat. -noreset: the server would otherwise reset when
    // its last client leaves, and refuse the next program while it does.
    launch.command = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-r", "-noreset"};
    launch.environment = currentEnvironment();
    launch.descriptors = {{3, number[1]}, {1, log}, {2, log}};
    bool started = log >= 0 && server.start(launch);
    close(number[1]);
    if(log >= 0)
        close(log);
    std::string display =
        started ? readDisplayNumber(number[0], std::chrono::steady_clock::now() + std::chrono::seconds(10)) : "";
    close(number[0]);
    if(!started)
        return CANNOT_RUN_XVFB;
    if(display.empty()) {
        server.kill();
        return NO_DISPLAY_NUMBER;
    }
    name = ":" + display;
    return STARTED;
}

void VirtualDisplay::stop() {
    {
        std::lock_guard<std::mutex> lock(connectionMutex);
        connection.reset();
    }
    if(!server.isStarted() || server.hasEnded())
        return;
    server.signalGroup(SIGTERM);
    if(!server.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(5)))
        server.kill();
}

bool VirtualDisplay::isRunning() const {
    return server.isStarted() && !server.hasEnded() && !name.empty();
}

// The rectangle cut to the screen, read from the root window.
ScreenImage VirtualDisplay::captureOn(Connection &connection, const Rectangle &rectangle) {
    const int64_t left = std::max<int64_t>(rectangle.x, 0), top = std::max<int64_t>(rectangle.y, 0);
    const int64_t right = std::min<int64_t>(int64_t(rectangle.x) + rectangle.width, SCREEN_WIDTH);
    const int64_t bottom = std::min<int64_t>(int64_t(rectangle.y) + rectangle.height, SCREEN_HEIGHT);
    if(right <= left || bottom <= top)
        return {};
    return connection.getImage(static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<uint16_t>(right - left),
        static_cast<uint16_t>(bottom - top));
}

// Every request goes over one connection, opened on first use: on a loaded
// machine each new connection costs more round trips to a server that waits
// its turn for the processor. A failed request leaves the connection in
// step; only a connection that has failed is replaced by the next request.
template <typename Result, typename Request>
Result VirtualDisplay::overConnection(Result failed, Request request) const {
    std::lock_guard<std::mutex> lock(connectionMutex);
    if(!isRunning())
        return failed;
    if(connection == nullptr || !connection->isOpen())
        connection = std::make_unique<Connection>(name);
    if(!connection->isOpen())
        return failed;
    return request(*connection);
}

ScreenImage VirtualDisplay::capture(int x, int y, unsigned width, unsigned height) const {
    return overConnection(ScreenImage(), [&](Connection &open) { return captureOn(open, {x, y, width, height}); });
}

ScreenImage VirtualDisplay::captureWindow(uint32_t window) const {
    if(window == 0)
        return {};
    return overConnection(ScreenImage(), [&](Connection &open) {
        Rectangle rectangle;
        return open.getWindowRectangle(window, rectangle) ? captureOn(open, rectangle) : ScreenImage();
    });
}

uint32_t VirtualDisplay::findWindow(const std::string &title) const {
    return overConnection(uint32_t(0), [&](Connection &open) { return uint32_t(open.findWindow(open.getRoot(), title)); });
}

int VirtualDisplay::sendKey(uint32_t window, uint32_t keysym, bool press) const {
    if(window == 0)
        return UNANSWERED;
    return overConnection(UNANSWERED, [&](Connection &open) {
        const Connection::Key key = open.keyOf(keysym);
        if(key.keycode == 0)
            return open.isOpen() ? NOT_ON_THE_KEYBOARD : UNANSWERED;
        return open.sendKey(window, key, press) ? KEY_SENT : UNANSWERED;
    });
}

bool VirtualDisplay::sendButton(unsigned button, bool press) const {
    return button > 0 && button <= 255 &&
        overConnection(false, [&](Connection &open) { return open.sendButton(static_cast<uint8_t>(button), press); });
}

bool VirtualDisplay::movePointer(uint32_t window, int x, int y) const {
    return window != 0 && overConnection(false, [&](Connection &open) { return open.movePointer(window, x, y); });
}

ScreenImage VirtualDisplay::fromZPixmap(
    const std::vector<uint8_t> &pixels, const PixelLayout &layout, unsigned width, unsigned height) {
    return fromZPixmap(pixels.data(), pixels.size(), layout, width, height);
}

ScreenImage VirtualDisplay::fromZPixmap(
    const uint8_t *pixels, size_t size, const PixelLayout &layout, unsigned width, unsigned height) {
    if(layout.bitsPerPixel != 32 || layout.scanlinePad % 8 != 0 || layout.scanlinePad == 0)
        return {};
    const uint64_t pad = layout.scanlinePad / 8;
    const uint64_t bytesPerLine = (uint64_t(width) * 4 + pad - 1) / pad * pad;
    if(width == 0 || height == 0 || bytesPerLine * height > size)
        return {};
    ScreenImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(size_t(width) * height * 3);
    const Channel red(layout.redMask), green(layout.greenMask), blue(layout.blueMask);
    uint8_t *out = image.rgb.data();
    for(unsigned row = 0; row < height; row++) {
        const uint8_t *in = pixels + static_cast<size_t>(row * bytesPerLine);
        for(unsigned column = 0; column < width; column++, in += 4) {
            const uint32_t little = readU32(in);
            const uint32_t pixel = layout.mostSignificantFirst
                ? (little >> 24) | (little >> 8 & 0xFF00) | (little << 8 & 0xFF0000) | (little << 24)
                : little;
            *out++ = red.of(pixel);
            *out++ = green.of(pixel);
            *out++ = blue.of(pixel);
        }
    }
    return image;
}

// The pixel of an 8-bit colour in the root's layout.
uint32_t VirtualDisplay::pixelOf(const PixelLayout &layout, uint8_t red, uint8_t green, uint8_t blue) {
    const auto place = [](uint32_t mask, uint8_t value) {
        unsigned shift = 0;
        while(mask != 0 && (mask >> shift & 1) == 0)
            shift++;
        const uint64_t maximum = mask != 0 ? mask >> shift : 0;
        return static_cast<uint32_t>(value * maximum / 255 << shift) & mask;
    };
    return place(layout.redMask, red) | place(layout.greenMask, green) | place(layout.blueMask, blue);
}

uint32_t VirtualDisplay::cover(uint32_t window, uint8_t red, uint8_t green, uint8_t blue) const {
    if(window == 0)
        return 0;
    return overConnection(
        uint32_t(0), [&](Connection &open) { return uint32_t(open.cover(window, pixelOf(open.getPixels(), red, green, blue))); });
}

bool VirtualDisplay::removeCover(uint32_t cover) const {
    return cover != 0 && overConnection(false, [&](Connection &open) { return open.removeWindow(cover); });
}

bool VirtualDisplay::requestClose(uint32_t window) const {
    return overConnection(false, [&](Connection &open) {
        const xcb_atom_t protocols = open.internAtom("WM_PROTOCOLS"), deleteWindow = open.internAtom("WM_DELETE_WINDOW");
        return protocols != XCB_ATOM_NONE && deleteWindow != XCB_ATOM_NONE &&
            open.sendClientMessage(window, protocols, deleteWindow);
    });
}

}
