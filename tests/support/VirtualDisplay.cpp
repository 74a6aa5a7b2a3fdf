#include "VirtualDisplay.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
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

// XWD files: a header of big-endian 32-bit fields, then colormap entries of 12 bytes, then the pixel rows.
namespace Xwd {
// Indexes of the header fields used.
constexpr size_t HEADER_SIZE = 0;
constexpr size_t FILE_VERSION = 1;
constexpr size_t PIXMAP_FORMAT = 2;
constexpr size_t PIXMAP_WIDTH = 4;
constexpr size_t PIXMAP_HEIGHT = 5;
constexpr size_t PIXEL_BYTE_ORDER = 7;
constexpr size_t BITS_PER_PIXEL = 11;
constexpr size_t BYTES_PER_LINE = 12;
constexpr size_t RED_MASK = 14;
constexpr size_t GREEN_MASK = 15;
constexpr size_t BLUE_MASK = 16;
constexpr size_t COLOR_COUNT = 19;
constexpr size_t FIELD_COUNT = 25;
constexpr uint32_t VERSION = 7;
constexpr uint32_t Z_PIXMAP = 2;
constexpr uint32_t LSB_FIRST = 0;
constexpr size_t COLOR_ENTRY_SIZE = 12;
}

uint32_t readBig32(const std::vector<uint8_t> &bytes, size_t offset) {
    return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 | uint32_t(bytes[offset + 2]) << 8 |
        bytes[offset + 3];
}

// The 8-bit value of the channel a mask selects. A capture is read while a
// slow machine waits on it, so the mask's shift is found once, not per pixel.
class Channel {
public:
    explicit Channel(uint32_t mask) : mask(mask) {
        while((mask >> shift & 1) == 0)
            shift++;
        maximum = mask >> shift;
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

struct XwdLayout {
    uint32_t fields[Xwd::FIELD_COUNT];
    uint64_t pixelOffset;
};

// False when the header does not describe 32-bit ZPixmap rows that lie in the file.
bool readXwdLayout(const std::vector<uint8_t> &file, XwdLayout &layout) {
    if(file.size() < Xwd::FIELD_COUNT * 4)
        return false;
    for(size_t i = 0; i < Xwd::FIELD_COUNT; i++)
        layout.fields[i] = readBig32(file, i * 4);
    const uint32_t *fields = layout.fields;
    layout.pixelOffset = uint64_t(fields[Xwd::HEADER_SIZE]) + uint64_t(fields[Xwd::COLOR_COUNT]) * Xwd::COLOR_ENTRY_SIZE;
    uint64_t rows = uint64_t(fields[Xwd::BYTES_PER_LINE]) * fields[Xwd::PIXMAP_HEIGHT];
    return fields[Xwd::HEADER_SIZE] >= Xwd::FIELD_COUNT * 4 && fields[Xwd::FILE_VERSION] == Xwd::VERSION &&
        fields[Xwd::PIXMAP_FORMAT] == Xwd::Z_PIXMAP && fields[Xwd::BITS_PER_PIXEL] == 32 &&
        uint64_t(fields[Xwd::BYTES_PER_LINE]) >= uint64_t(fields[Xwd::PIXMAP_WIDTH]) * 4 && fields[Xwd::RED_MASK] != 0 &&
        fields[Xwd::GREEN_MASK] != 0 && fields[Xwd::BLUE_MASK] != 0 && layout.pixelOffset + rows <= file.size();
}

uint32_t xwdPixel(const std::vector<uint8_t> &file, const XwdLayout &layout, uint32_t x, uint32_t y) {
    size_t offset = static_cast<size_t>(layout.pixelOffset + uint64_t(y) * layout.fields[Xwd::BYTES_PER_LINE] + uint64_t(x) * 4);
    uint32_t big = readBig32(file, offset);
    if(layout.fields[Xwd::PIXEL_BYTE_ORDER] != Xwd::LSB_FIRST)
        return big;
    return (big >> 24) | (big >> 8 & 0xFF00) | (big << 8 & 0xFF0000) | (big << 24);
}

}

// The X11 protocol, spoken over the display's local socket just far enough
// to send one client message: no library speaks it for us here, and xdotool
// only destroys windows, which SDL programs do not survive.
namespace {

class X11Connection {
public:
    explicit X11Connection(const std::string &displayName) {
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
    ~X11Connection() { closeSocket(); }
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    bool isOpen() const { return socketDescriptor >= 0; }

    // InternAtom (opcode 16): the atom of name, 0 when there is none.
    uint32_t internAtom(const std::string &atomName) {
        std::vector<uint8_t> request = {16, 0};
        appendU16(request, static_cast<uint16_t>(2 + (atomName.size() + 3) / 4));
        appendU16(request, static_cast<uint16_t>(atomName.size()));
        appendU16(request, 0);
        request.insert(request.end(), atomName.begin(), atomName.end());
        request.resize(request.size() + (4 - atomName.size() % 4) % 4, 0);
        uint8_t reply[32];
        if(!sendAll(request) || !receiveAll(reply, sizeof reply) || reply[0] != 1)
            return 0;
        return uint32_t(reply[8]) | uint32_t(reply[9]) << 8 | uint32_t(reply[10]) << 16 | uint32_t(reply[11]) << 24;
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

private:
    int socketDescriptor = -1;

    static void appendU16(std::vector<uint8_t> &bytes, uint16_t value) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    static void appendU32(std::vector<uint8_t> &bytes, uint32_t value) {
        for(int i = 0; i < 4; i++)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    // The connection set-up in little-endian order, protocol 11.0, no
    // authorisation (our Xvfb asks for none); the server's long reply is skipped.
    bool setUp() {
        std::vector<uint8_t> request = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        uint8_t head[8];
        if(!sendAll(request) || !receiveAll(head, sizeof head) || head[0] != 1)
            return false;
        std::vector<uint8_t> rest(4 * (size_t(head[6]) | size_t(head[7]) << 8));
        return receiveAll(rest.data(), rest.size());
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

}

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
    launch.command = {
        "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-r", "-noreset", "-fbdir", folder.path()};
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
    if(!server.isStarted() || server.hasEnded())
        return;
    server.signalGroup(SIGTERM);
    if(!server.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(5)))
        server.kill();
}

bool VirtualDisplay::isRunning() const {
    return server.isStarted() && !server.hasEnded() && !name.empty();
}

ScreenImage VirtualDisplay::capture(int x, int y, unsigned width, unsigned height) const {
    // One read of the whole file: the server keeps it at one size.
    std::ifstream in(getScreenFile(), std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    std::vector<uint8_t> file(size > 0 ? static_cast<size_t>(size) : 0);
    in.seekg(0);
    if(file.empty() || !in.read(reinterpret_cast<char *>(file.data()), static_cast<std::streamsize>(file.size())))
        return {};
    return cropXwd(file, x, y, width, height);
}

ScreenImage VirtualDisplay::cropXwd(const std::vector<uint8_t> &file, int x, int y, unsigned width, unsigned height) {
    XwdLayout layout;
    if(!readXwdLayout(file, layout))
        return {};
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, layout.fields[Xwd::PIXMAP_WIDTH]);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, layout.fields[Xwd::PIXMAP_HEIGHT]);
    ScreenImage image;
    if(right <= left || bottom <= top)
        return image;
    image.width = static_cast<unsigned>(right - left);
    image.height = static_cast<unsigned>(bottom - top);
    image.rgb.resize(size_t(image.width) * image.height * 3);
    const Channel red(layout.fields[Xwd::RED_MASK]), green(layout.fields[Xwd::GREEN_MASK]), blue(layout.fields[Xwd::BLUE_MASK]);
    uint8_t *out = image.rgb.data();
    for(int64_t row = top; row < bottom; row++) {
        for(int64_t column = left; column < right; column++) {
            uint32_t pixel = xwdPixel(file, layout, static_cast<uint32_t>(column), static_cast<uint32_t>(row));
            *out++ = red.of(pixel);
            *out++ = green.of(pixel);
            *out++ = blue.of(pixel);
        }
    }
    return image;
}

bool VirtualDisplay::requestClose(uint32_t window) const {
    if(!isRunning())
        return false;
    X11Connection connection(name);
    if(!connection.isOpen())
        return false;
    uint32_t protocols = connection.internAtom("WM_PROTOCOLS"), deleteWindow = connection.internAtom("WM_DELETE_WINDOW");
    return protocols != 0 && deleteWindow != 0 && connection.sendClientMessage(window, protocols, deleteWindow);
}

}
