#ifndef GRAPHICS_ELEMENT_INTERNAL_DATA_H
#define GRAPHICS_ELEMENT_INTERNAL_DATA_H

namespace Graphics {

// The base of the things a back end keeps for an element placed in the
// environment, so that they can be deleted through it.
class ElementInternalData {
public:
    ElementInternalData() = default;
    ElementInternalData(const ElementInternalData &) = delete;
    ElementInternalData &operator=(const ElementInternalData &) = delete;
    virtual ~ElementInternalData() = default;
};

}

#endif // GRAPHICS_ELEMENT_INTERNAL_DATA_H
