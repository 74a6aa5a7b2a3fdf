#ifndef APPS_COMMON_OVERLAY_FONTS_H
#define APPS_COMMON_OVERLAY_FONTS_H

namespace Data::Mission {
class IFF;
}

namespace Graphics {
class Environment;
}

namespace Apps::Common {

// Where the viewers' font loading differs.
struct FontChoice {
    // A font kept as raw bytes has no glyphs. Left out, it moves the later
    // fonts down one index, and a mission whose every font failed takes the
    // global file's; kept, it holds its index and prints nothing.
    bool dropUndecoded = true;
    // A line "Pointer " and the font's address for each font taken from the global file.
    bool listGlobalFonts = true;

    static FontChoice forMapViewer() { return {true, true}; }
    static FontChoice forModelViewer() { return {false, false}; }
};

// The overlay's fonts, whose order is the order of the overlay's font indexes.
class OverlayFonts {
public:
    // Builds the environment's font system from the mission's fonts, or
    // from the global file's when the mission has none; says so in a line
    // when neither has any, and the overlay then prints nothing.
    static void load(
        Graphics::Environment &environment, Data::Mission::IFF &mission, Data::Mission::IFF &global, const FontChoice &choice);
};

}

#endif // APPS_COMMON_OVERLAY_FONTS_H
