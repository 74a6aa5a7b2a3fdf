#include "VirtualDisplay.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

extern char **environ;

namespace Support {

namespace {

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> variables;
    for(char **variable = environ; *variable != nullptr; variable++)
        variables.emplace_back(*variable);
    return variables;
}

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

uint16_t readU16(const uint8_t *bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t readU32(const uint8_t *bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}

// The X11 protocol, spoken over the display's local socket just far enough
// to send a client message or a key, and to read windows and the screen's pixels: no library
// speaks it for us here, and xdotool only destroys windows, which SDL
// programs do not survive.
namespace {

// What the connection set-up tells of the first screen: its root window and
// how the pixels of its root depth are laid out in an image.
struct ScreenLayout {
    uint32_t root = 0;
    VirtualDisplay::PixelLayout pixels;
    uint8_t minimumKeycode = 8;
    uint8_t maximumKeycode = 255;
};

size_t paddedTo4(size_t count) {
    return (count + 3) / 4 * 4;
}

// Reads the set-up reply's data (after its first 8 bytes):
//   0   4  release number, resource id base and mask, motion buffer size (16 bytes in all)
//   16  2  vendor length v
//   20  1  screen count, 21 1 pixmap format count n, 22 1 image byte order (1: most significant byte first)
//   26  1  smallest keycode, 27 1 largest keycode
//   32  v  vendor, padded to 4 bytes; then n formats of 8 bytes (depth, bits per pixel, scanline pad)
// and then the first screen: root window at 0, root visual at 32, root depth at 38,
// depth count at 39, and from 40 the depths, each with its visuals of 24 bytes
// (id at 0, red, green and blue masks at 8, 12 and 16). False when a field lies outside.
bool readScreenLayout(const std::vector<uint8_t> &data, ScreenLayout &layout) {
    if(data.size() < 32 || data[20] == 0)
        return false;
    const size_t formats = 32 + paddedTo4(readU16(&data[16])), formatCount = data[21];
    size_t offset = formats + 8 * formatCount;
    if(offset + 40 > data.size())
        return false;
    layout.root = readU32(&data[offset]);
    const uint32_t rootVisual = readU32(&data[offset + 32]);
    const uint8_t rootDepth = data[offset + 38], depthCount = data[offset + 39];
    layout.pixels.mostSignificantFirst = data[22] == 1;
    layout.minimumKeycode = data[26];
    layout.maximumKeycode = data[27];
    for(size_t format = 0; format < formatCount; format++) {
        if(data[formats + 8 * format] == rootDepth) {
            layout.pixels.bitsPerPixel = data[formats + 8 * format + 1];
            layout.pixels.scanlinePad = data[formats + 8 * format + 2];
        }
    }
    offset += 40;
    for(unsigned depth = 0; depth < depthCount && offset + 8 <= data.size(); depth++) {
        const size_t visuals = readU16(&data[offset + 2]);
        for(size_t visual = 0; visual < visuals && offset + 8 + 24 * (visual + 1) <= data.size(); visual++) {
            const uint8_t *entry = &data[offset + 8 + 24 * visual];
            if(readU32(entry) == rootVisual) {
                layout.pixels.redMask = readU32(entry + 8);
                layout.pixels.greenMask = readU32(entry + 12);
                layout.pixels.blueMask = readU32(entry + 16);
            }
        }
        offset += 8 + 24 * visuals;
    }
    return layout.pixels.bitsPerPixel != 0 && layout.pixels.redMask != 0;
}

}

class VirtualDisplay::Connection {
public:
    explicit Connection(const std::string &displayName) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::string path = "/tmp/.X11-unix/X" + displayName.substr(1);
        if(displayName.size() < 2 || path.size() >= sizeof address.sun_path)
            return;
        std::copy(path.begin(), path.end(), address.sun_path);
        socketDescriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval limit = {5, 0};
        setsockopt(socketDescriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(socketDescriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if(connect(socketDescriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || !setUp())
            closeSocket();
    }
    ~Connection() { closeSocket(); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return socketDescriptor >= 0; }
    const ScreenLayout &getScreen() const { return screen; }

    // InternAtom (opcode 16): the atom of name, 0 when there is none.
    uint32_t internAtom(const std::string &atomName) {
        uint8_t reply[32];
        if(!sendAll(namedRequest(16, atomName)) || !receiveAll(reply, sizeof reply) || reply[0] != 1)
            return 0;
        return readU32(reply + 8);
    }

    // SendEvent (opcode 25) of a 32-bit ClientMessage (event 33) to the
    // window's owner, then GetInputFocus (opcode 43) as a round trip, so the
    // server has handled the event when this returns true.
    bool sendClientMessage(uint32_t window, uint32_t type, uint32_t value) {
        std::vector<uint8_t> request = {25, 0};
        appendU16(request, 11);
        appendU32(request, window);
        appendU32(request, 0);
        request.insert(request.end(), {33, 32, 0, 0});
        appendU32(request, window);
        appendU32(request, type);
        appendU32(request, value);
        request.resize(request.size() + 16, 0);
        std::vector<uint8_t> roundTrip = {43, 0, 1, 0};
        uint8_t reply[32];
        return sendAll(request) && sendAll(roundTrip) && receiveAll(reply, sizeof reply) && reply[0] == 1;
    }

    // GetImage (opcode 73) of a rectangle of the root window in ZPixmap
    // format (2), all planes: the root's pixels with every window on it, as
    // the server holds them between two requests, so never half of a frame
    // that a program is putting on the screen. The rectangle must lie on the
    // screen; false on an error reply.
    bool getImage(int16_t x, int16_t y, uint16_t width, uint16_t height, std::vector<uint8_t> &pixels) {
        std::vector<uint8_t> request = {73, 2};
        appendU16(request, 5);
        appendU32(request, screen.root);
        appendU16(request, static_cast<uint16_t>(x));
        appendU16(request, static_cast<uint16_t>(y));
        appendU16(request, width);
        appendU16(request, height);
        appendU32(request, 0xFFFFFFFF);
        uint8_t reply[32];
        if(!sendAll(request) || !receiveAll(reply, sizeof reply) || reply[0] != 1)
            return false;
        pixels.resize(size_t(readU32(reply + 4)) * 4);
        return receiveAll(pixels.data(), pixels.size());
    }

    // GetGeometry (opcode 14) for the window's size and TranslateCoordinates
    // (opcode 40) of its corner to the root for its place on the screen, sent
    // together so that they cost one round trip.
    bool getWindowRectangle(uint32_t window, VirtualDisplay::Rectangle &rectangle) {
        std::vector<uint8_t> requests = {14, 0, 2, 0};
        appendU32(requests, window);
        requests.insert(requests.end(), {40, 0, 4, 0});
        appendU32(requests, window);
        appendU32(requests, screen.root);
        appendU32(requests, 0);
        uint8_t geometry[32], translation[32];
        if(!sendAll(requests) || !receiveAll(geometry, sizeof geometry) || !receiveAll(translation, sizeof translation) ||
            geometry[0] != 1 || translation[0] != 1)
            return false;
        rectangle.width = readU16(geometry + 16);
        rectangle.height = readU16(geometry + 18);
        rectangle.x = static_cast<int16_t>(readU16(translation + 12));
        rectangle.y = static_cast<int16_t>(readU16(translation + 14));
        return true;
    }

    // GetKeyboardMapping (opcode 101) of every keycode, once a connection:
    // the first keycode whose keysyms hold keysym, 0 when none does.
    uint8_t keycodeOf(uint32_t keysym) {
        if(keysymsPerKeycode == 0) {
            if(screen.maximumKeycode < screen.minimumKeycode)
                return 0;
            const unsigned count = screen.maximumKeycode - screen.minimumKeycode + 1u;
            std::vector<uint8_t> request = {101, 0, 2, 0, screen.minimumKeycode, static_cast<uint8_t>(count), 0, 0};
            uint8_t reply[32];
            if(!sendAll(request) || !receiveAll(reply, sizeof reply) || reply[0] != 1)
                return 0;
            keysyms.resize(size_t(readU32(reply + 4)) * 4);
            if(!receiveAll(keysyms.data(), keysyms.size()) || reply[1] == 0)
                return 0;
            keysymsPerKeycode = reply[1];
        }
        for(size_t index = 0; index < keysyms.size() / 4; index++) {
            if(readU32(&keysyms[index * 4]) == keysym)
                return static_cast<uint8_t>(screen.minimumKeycode + index / keysymsPerKeycode);
        }
        return 0;
    }

    // GetInputFocus (opcode 43): the focused window, 0 on failure.
    uint32_t inputFocus() {
        std::vector<uint8_t> request = {43, 0, 1, 0};
        uint8_t reply[32];
        if(!sendAll(request) || !receiveAll(reply, sizeof reply) || reply[0] != 1)
            return 0;
        return readU32(reply + 8);
    }

    // QueryExtension (opcode 98) of XTEST, once a connection: its major
    // opcode, 0 when the server has none.
    uint8_t xtestOpcode() {
        if(xtestAsked)
            return xtest;
        uint8_t reply[32];
        if(!sendAll(namedRequest(98, "XTEST")) || !receiveAll(reply, sizeof reply) || reply[0] != 1)
            return 0;
        xtestAsked = true;
        xtest = reply[8] != 0 ? reply[9] : 0;
        return xtest;
    }

    // A key press (event 2) or release (3) for the window, the way xdotool
    // sends one: XTEST's FakeInput (minor opcode 2) when the window has the
    // focus, where the server delivers it as from the keyboard, and otherwise
    // SendEvent (opcode 25) of the event to the window itself. A round trip
    // follows, so the server has handled it when this returns true.
    bool sendKey(uint32_t window, uint8_t keycode, bool press) {
        const uint8_t type = press ? 2 : 3;
        const uint8_t fakeInput = inputFocus() == window ? xtestOpcode() : 0;
        std::vector<uint8_t> request;
        if(fakeInput != 0) {
            request = {fakeInput, 2, 9, 0, type, keycode, 0, 0};
            appendU32(request, 0);
            appendU32(request, screen.root);
            // Then unused bytes, the pointer's place (0, 0) and device 0.
            request.resize(36, 0);
        } else {
            request = {25, 1};
            appendU16(request, 11);
            appendU32(request, window);
            appendU32(request, press ? 1 : 2);
            request.insert(request.end(), {type, keycode, 0, 0});
            appendU32(request, 0);
            appendU32(request, screen.root);
            appendU32(request, window);
            appendU32(request, 0);
            request.resize(request.size() + 8, 0);
            request.insert(request.end(), {0, 0, 1, 0});
        }
        std::vector<uint8_t> roundTrip = {43, 0, 1, 0};
        uint8_t reply[32];
        return sendAll(request) && sendAll(roundTrip) && receiveAll(reply, sizeof reply) && reply[0] == 1;
    }

private:
    int socketDescriptor = -1;
    ScreenLayout screen;
    // The keyboard map (keysymsPerKeycode 0 until read) and XTEST's opcode,
    // asked for once a connection since they do not change.
    std::vector<uint8_t> keysyms;
    size_t keysymsPerKeycode = 0;
    bool xtestAsked = false;
    uint8_t xtest = 0;

    // A request whose data is a name: its length, two unused bytes and the
    // name, padded to 4 bytes.
    static std::vector<uint8_t> namedRequest(uint8_t opcode, const std::string &name) {
        std::vector<uint8_t> request = {opcode, 0};
        appendU16(request, static_cast<uint16_t>(2 + (name.size() + 3) / 4));
        appendU16(request, static_cast<uint16_t>(name.size()));
        appendU16(request, 0);
        request.insert(request.end(), name.begin(), name.end());
        request.resize(paddedTo4(request.size()), 0);
        return request;
    }

    static void appendU16(std::vector<uint8_t> &bytes, uint16_t value) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    static void appendU32(std::vector<uint8_t> &bytes, uint32_t value) {
        for(int i = 0; i < 4; i++)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    // The connection set-up in little-endian order, protocol 11.0, no
    // authorisation (our Xvfb asks for none); the server's reply is read for
    // the first screen's layout.
    bool setUp() {
        std::vector<uint8_t> request = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        uint8_t head[8];
        if(!sendAll(request) || !receiveAll(head, sizeof head) || head[0] != 1)
            return false;
        std::vector<uint8_t> rest(4 * size_t(readU16(head + 6)));
        return receiveAll(rest.data(), rest.size()) && readScreenLayout(rest, screen);
    }

    bool sendAll(const std::vector<uint8_t> &bytes) {
        for(size_t sent = 0; sent < bytes.size();) {
            ssize_t done = send(socketDescriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if(done <= 0 && errno != EINTR)
                return false;
            sent += done > 0 ? static_cast<size_t>(done) : 0;
        }
        return true;
    }

    bool receiveAll(uint8_t *bytes, size_t count) {
        for(size_t got = 0; got < count;) {
            ssize_t done = recv(socketDescriptor, bytes + got, count - got, 0);
            if(done == 0 || (done < 0 && errno != EINTR))
                return false;
            got += done > 0 ? static_cast<size_t>(done) : 0;
        }
        return true;
    }

    void closeSocket() {
        if(socketDescriptor >= 0)
            close(socketDescriptor);
        socketDescriptor = -1;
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
    std::vector<uint8_t> pixels;
    const uint16_t cutWidth = static_cast<uint16_t>(right - left), cutHeight = static_cast<uint16_t>(bottom - top);
    if(!connection.getImage(static_cast<int16_t>(left), static_cast<int16_t>(top), cutWidth, cutHeight, pixels))
        return {};
    return fromZPixmap(pixels, connection.getScreen().pixels, cutWidth, cutHeight);
}

// Every request goes over one connection, opened on first use: on a loaded
// machine each new connection costs more round trips to a server that waits
// its turn for the processor. After a failed request the replies may be out
// of step with the requests, so the connection is dropped and the next
// request opens a new one.
template <typename Result, typename Request>
Result VirtualDisplay::overConnection(Result failed, Request request) const {
    std::lock_guard<std::mutex> lock(connectionMutex);
    if(!isRunning())
        return failed;
    if(connection == nullptr || !connection->isOpen())
        connection = std::make_unique<Connection>(name);
    if(!connection->isOpen())
        return failed;
    bool done = false;
    Result result = request(*connection, done);
    if(!done)
        connection.reset();
    return done ? result : failed;
}

ScreenImage VirtualDisplay::capture(int x, int y, unsigned width, unsigned height) const {
    return overConnection(ScreenImage(), [&](Connection &open, bool &done) {
        ScreenImage image = captureOn(open, {x, y, width, height});
        done = !image.empty();
        return image;
    });
}

ScreenImage VirtualDisplay::captureWindow(uint32_t window) const {
    if(window == 0)
        return {};
    return overConnection(ScreenImage(), [&](Connection &open, bool &done) {
        Rectangle rectangle;
        ScreenImage image = open.getWindowRectangle(window, rectangle) ? captureOn(open, rectangle) : ScreenImage();
        done = !image.empty();
        return image;
    });
}

bool VirtualDisplay::getWindowRectangle(uint32_t window, Rectangle &rectangle) const {
    return window != 0 && overConnection(false, [&](Connection &open, bool &done) {
        done = open.getWindowRectangle(window, rectangle);
        return done;
    });
}

bool VirtualDisplay::sendKey(uint32_t window, uint32_t keysym, bool press) const {
    return window != 0 && overConnection(false, [&](Connection &open, bool &done) {
        const uint8_t keycode = open.keycodeOf(keysym);
        done = keycode != 0 && open.sendKey(window, keycode, press);
        return done;
    });
}

ScreenImage VirtualDisplay::fromZPixmap(
    const std::vector<uint8_t> &pixels, const PixelLayout &layout, unsigned width, unsigned height) {
    if(layout.bitsPerPixel != 32 || layout.scanlinePad % 8 != 0 || layout.scanlinePad == 0)
        return {};
    const uint64_t pad = layout.scanlinePad / 8;
    const uint64_t bytesPerLine = (uint64_t(width) * 4 + pad - 1) / pad * pad;
    if(width == 0 || height == 0 || bytesPerLine * height > pixels.size())
        return {};
    ScreenImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(size_t(width) * height * 3);
    const Channel red(layout.redMask), green(layout.greenMask), blue(layout.blueMask);
    uint8_t *out = image.rgb.data();
    for(unsigned row = 0; row < height; row++) {
        const uint8_t *in = &pixels[static_cast<size_t>(row * bytesPerLine)];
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

bool VirtualDisplay::requestClose(uint32_t window) const {
    return overConnection(false, [&](Connection &open, bool &done) {
        const uint32_t protocols = open.internAtom("WM_PROTOCOLS"), deleteWindow = open.internAtom("WM_DELETE_WINDOW");
        done = protocols != 0 && deleteWindow != 0 && open.sendClientMessage(window, protocols, deleteWindow);
        return done;
    });
}

}
