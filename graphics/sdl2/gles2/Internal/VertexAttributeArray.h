#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_VERTEX_ATTRIBUTE_ARRAY_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_VERTEX_ATTRIBUTE_ARRAY_H

#include <GLES2/gl2.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Graphics::SDL2::GLES2::Internal {

class Program;

// The layout of the vertex attributes a mesh feeds to a program: each
// attribute's shader name, its location in the linked program and where its
// components sit in the bound array buffer.
class VertexAttributeArray {
public:
    struct AttributeType {
        std::string name;
        GLint location; // -1 until looked up in a linked program
        GLint size; // components per vertex, 1 to 4
        GLenum type; // component type, such as GL_FLOAT
        GLboolean normalized;
        GLsizei stride; // bytes from one vertex to the next
        const void *offset; // byte offset of the first component in the buffer
    };

    // Results of addAttribute.
    static constexpr int ADDED = 1;
    static constexpr int NAME_TAKEN = 0;

    VertexAttributeArray() = default;
    VertexAttributeArray(const VertexAttributeArray &) = delete;
    VertexAttributeArray &operator=(const VertexAttributeArray &) = delete;
    virtual ~VertexAttributeArray() = default;

    // Appends an attribute not yet located; NAME_TAKEN, changing nothing,
    // when one of that name is already listed.
    int addAttribute(const char *name, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void *offset);

    // Looks up every attribute's location in the linked program.
    void allocate(const Program &program);

    // Drops the attributes the program does not have, printing their names
    // after a two-line warning.
    void cullUnfound();

    // Enables and points every attribute into the bound array buffer, each
    // offset moved by extraOffset bytes.
    void bind(std::size_t extraOffset = 0) const;

    // Disables every attribute's location again, so that a later draw whose
    // program reads a location it does not feed gets the constant value
    // instead of this layout's stale buffer.
    void unbind() const;

    const std::vector<AttributeType> &getAttributes() const { return attributes; }

private:
    std::vector<AttributeType> attributes;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_VERTEX_ATTRIBUTE_ARRAY_H
