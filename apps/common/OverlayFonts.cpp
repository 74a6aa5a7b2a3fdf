/*
 * Gathers the overlay's fonts from the mission, or else from the global file, and hands the list
 * to the text buffer's font loading.
 */
#include "apps/common/OverlayFonts.h"

#include "data/mission/FontResource.h"
#include "graphics/Text2DBuffer.h"

#include <iostream>
#include <vector>

namespace Apps::Common {

namespace {

using Data::Mission::FontResource;

std::vector<FontResource *> fontsOf(Data::Mission::IFF &container, const FontChoice &choice) {
    std::vector<FontResource *> fonts;
    for(FontResource *font : FontResource::getVector(container)) {
        // With dropUndecoded false the null entries stay, so a mission whose fonts are all
        // undecoded still gives a non-empty list and takes no global fonts.
        if(font != nullptr || !choice.dropUndecoded)
            fonts.push_back(font);
    }
    return fonts;
}

}

void OverlayFonts::load(
    Graphics::Environment &environment, Data::Mission::IFF &mission, Data::Mission::IFF &global, const FontChoice &choice) {
    std::vector<FontResource *> fonts = fontsOf(mission, choice);
    // The global file is tried only when the mission gave an empty list.
    if(fonts.empty()) {
        fonts = fontsOf(global, choice);
        for(const FontResource *font : fonts) {
            if(choice.listGlobalFonts)
                std::cout << "Pointer " << static_cast<const void *>(font) << std::endl;
        }
    }
    // An empty list leaves the environment without fonts.
    Graphics::Text2DBuffer::loadFonts(environment, fonts);
    // fonts is the list that was handed over, so this line prints only when neither file gave any
    // font.
    if(fonts.empty())
        std::cout << " general fonts had failed to load out of " << fonts.size() << std::endl;
}

}
