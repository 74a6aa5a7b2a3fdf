#include "graphics/sdl2/gles2/Internal/Extensions.h"

#include "graphics/sdl2/gles2/Internal/GLErrors.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>

namespace Graphics::SDL2::GLES2::Internal::Extensions {

namespace {

struct Record {
    bool loaded = false;
    int vertexArrayObjectBits = 0;
};

// One per process: the extension list belongs to the GL implementation, not
// to a window.
Record extensions;

// Bit k of a bit set stands for the prefix at index k.
constexpr const char *VENDOR_PREFIXES[] = {"GL_ARB_", "GL_EXT_", "GL_OES_", "GL_MESA_", "GL_ATI_", "GL_NV_", "GL_NVX_"};

bool containsName(const std::vector<std::string> &names, const std::string &wanted) {
    const auto found = std::lower_bound(names.begin(), names.end(), wanted);
    return found != names.end() && *found == wanted;
}

// Each name runs up to the next space or the end; the next starts right after
// that space, so two spaces in a row give an empty name.
std::vector<std::string> splitNames(const char *text, int count) {
    std::vector<std::string> names;
    names.reserve(count);
    const char *start = text;
    for(int index = 0; index < count; index++) {
        const char *end = std::strchr(start, ' ');
        if(end == nullptr)
            end = start + std::strlen(start);
        names.emplace_back(start, end);
        start = *end == ' ' ? end + 1 : end;
    }
    return names;
}

}

int countNames(const char *text) {
    if(text == nullptr)
        return -1;
    const std::size_t length = std::strlen(text);
    const int spaces = static_cast<int>(std::count(text, text + length, ' '));
    return spaces + (length != 0 && text[length - 1] != ' ' ? 1 : 0);
}

int getBitField(const char *name, const std::vector<std::string> *names) {
    if(names == nullptr)
        return 0;
    int bits = 0;
    for(std::size_t bit = 0; bit < std::size(VENDOR_PREFIXES); bit++) {
        if(containsName(*names, std::string(VENDOR_PREFIXES[bit]) + name))
            bits |= 1 << bit;
    }
    return bits;
}

int readExtensionText(const char *text, int &vertexArrayObjectBits) {
    const int count = countNames(text);
    if(count < 1) {
        reportGLErrors("GL_ERROR 380: 0x");
        return NO_EXTENSIONS;
    }
    std::vector<std::string> names = splitNames(text, count);
    std::sort(names.begin(), names.end());

    const int es2Bits = getBitField("ES2_compatibility_extensions", &names);
    vertexArrayObjectBits = getBitField("vertex_array_object", &names);
    return (es2Bits != 0 ? 1 : 0) + (vertexArrayObjectBits != 0 ? 1 : 0);
}

int loadAllExtensions() {
    if(extensions.loaded)
        throw DoubleExtensionLoadingCallException();
    extensions.loaded = true;
    extensions.vertexArrayObjectBits = 0;
    const auto text = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    return readExtensionText(text, extensions.vertexArrayObjectBits);
}

bool isLoaded() {
    return extensions.loaded;
}

int getVertexArrayObjectBits() {
    return extensions.vertexArrayObjectBits;
}

}
