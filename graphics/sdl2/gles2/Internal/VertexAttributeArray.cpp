/*
 * Keeps an ordered list of vertex attribute layouts and drives them through GL in a fixed order.
 * addAttribute collects each layout with location -1, and allocate looks every location up in a
 * linked program. cullUnfound then drops the entries whose location is still negative. bind and
 * unbind enable and point, or disable, the remaining locations around a draw, so cullUnfound has
 * to run before bind.
 */
#include "graphics/sdl2/gles2/Internal/VertexAttributeArray.h"

#include "graphics/sdl2/gles2/Internal/Program.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <utility>

namespace Graphics::SDL2::GLES2::Internal {

int VertexAttributeArray::addAttribute(
    const char *name, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *offset) {
    // Names are compared as whole strings, so adding "POSITION" twice gives ADDED and then
    // NAME_TAKEN.
    const auto sameName = [name](const AttributeType &attribute) { return attribute.name == name; };
    if(std::any_of(attributes.begin(), attributes.end(), sameName))
        return NAME_TAKEN;
    attributes.push_back({name, -1, size, type, normalized, stride, offset});
    return ADDED;
}

void VertexAttributeArray::allocate(const Program &program) {
    for(AttributeType &attribute : attributes)
        attribute.location = glGetAttribLocation(program.getID(), attribute.name.c_str());
}

void VertexAttributeArray::cullUnfound() {
    std::vector<AttributeType> found;
    bool warned = false;
    for(AttributeType &attribute : attributes) {
        if(attribute.location >= 0) {
            found.push_back(std::move(attribute));
            continue;
        }
        if(!warned) {
            std::cout << "Warning: These vertex attributes had been culled for either two reasons.\n"
                      << "They did not exist or they have been culled by GLSL itself.\n";
            warned = true;
        }
        std::cout << "Vertex Attribute " << attribute.name << "\n";
    }
    // Survivors keep their relative order; the moved-from entries go with the old vector.
    attributes = std::move(found);
}

void VertexAttributeArray::bind(std::size_t extraOffset) const {
    for(const AttributeType &attribute : attributes) {
        // The offset is a byte count into the buffer dressed as a pointer, as GL wants it.
        const auto offset = reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(attribute.offset) + extraOffset);
        glEnableVertexAttribArray(attribute.location);
        glVertexAttribPointer(attribute.location, attribute.size, attribute.type, attribute.normalized, attribute.stride, offset);
    }
}

void VertexAttributeArray::unbind() const {
    for(const AttributeType &attribute : attributes)
        glDisableVertexAttribArray(attribute.location);
}

}
