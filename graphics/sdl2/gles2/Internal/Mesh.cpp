/*
 * Turns a ModelBuilder's output into one GL array buffer, an attribute layout and one draw command
 * per material. setup runs upload, addAttributes and addDrawCommands in that order. Drawing then
 * goes bindArray, noPreBindDraw and unbindArray. With morph frames the buffer holds the base
 * vertices followed by every frame at one fixed size, so a frame is reached by its byte offset.
 * The buffer is deleted with the mesh.
 */
#include "graphics/sdl2/gles2/Internal/Mesh.h"

#include "graphics/sdl2/gles2/Internal/Program.h"
#include "graphics/sdl2/gles2/Internal/Texture2D.h"
#include "utilities/ModelBuilder.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace Graphics::SDL2::GLES2::Internal {

namespace {

constexpr std::size_t WORD_SIZE = 4;

// The builder's vertices that its word array really holds.
std::size_t vertexCountOf(const Utilities::ModelBuilder &builder) {
    const std::size_t wordsPerVertex = builder.getWordsPerVertex();
    if(wordsPerVertex == 0)
        return 0;
    // Trusts the builder's vertex count only as far as its words reach: 10 vertices at 8 words
    // each but only 72 words give 9.
    return std::min<std::size_t>(builder.getCurrentVertex(), builder.getVertexWords().size() / wordsPerVertex);
}

// Copies at most size bytes of words to destination; the rest stays zero.
void copyWords(const std::vector<uint32_t> &words, std::size_t size, unsigned char *destination) {
    // When words holds fewer than size bytes, the tail of destination keeps the zeros the block
    // was filled with; when it holds more, the extra is cut off.
    std::memcpy(destination, words.data(), std::min(size, words.size() * WORD_SIZE));
}

// Vertex components of element types SCALAR to VEC4 become attributes;
// matrices cannot be fed through one attribute and are left out.
bool isAttributeType(Utilities::DataTypes::Type type) {
    // The type's value is also passed as the attribute's component count in addAttributes.
    return type >= Utilities::DataTypes::SCALAR && type <= Utilities::DataTypes::VEC4;
}

const void *byteOffset(std::size_t bytes) {
    return reinterpret_cast<const void *>(bytes);
}

}

Mesh::Mesh(const Program &program) : program(program) {}

Mesh::~Mesh() {
    // created is set only once glGenBuffers has run, so a mesh that was never set up deletes
    // nothing.
    if(created)
        glDeleteBuffers(1, &buffer);
}

void Mesh::setup(const Utilities::ModelBuilder &builder, const std::map<uint32_t, Texture2D *> &textures) {
    upload(builder);
    addAttributes(builder);
    addDrawCommands(builder, textures);
}

void Mesh::upload(const Utilities::ModelBuilder &builder) {
    vertexCount = static_cast<uint32_t>(vertexCountOf(builder));
    // Example: 9 vertices of 8 words give 288 bytes.
    baseFrameSize = static_cast<uint32_t>(vertexCount * builder.getWordsPerVertex() * WORD_SIZE);
    const auto &morphFrames = builder.getMorphFrames();
    // Every frame is sized by the first one; later frames are padded or cut to that size by
    // copyWords.
    morphFrameSize = morphFrames.empty() ? 0 : static_cast<uint32_t>(morphFrames.front().size() * WORD_SIZE);
    morphFrameCount = static_cast<uint32_t>(morphFrames.size());

    // A second setup reuses the same buffer name and replaces its data.
    if(!created) {
        glGenBuffers(1, &buffer);
        created = true;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if(morphFrameCount == 0) {
        // Without morph frames the words go up directly; vertexCountOf keeps baseFrameSize within
        // the word array. frameCount keeps its earlier value.
        glBufferData(GL_ARRAY_BUFFER, baseFrameSize, builder.getVertexWords().data(), GL_STATIC_DRAW);
        return;
    }
    frameCount = morphFrameCount;
    // Example: a base of 288 bytes and 3 frames of 216 give 936 bytes, with frame 2 starting at
    // 288 + 432 = 720.
    std::vector<unsigned char> block(baseFrameSize + static_cast<std::size_t>(morphFrameCount) * morphFrameSize, 0);
    copyWords(builder.getVertexWords(), baseFrameSize, block.data());
    for(std::size_t frame = 0; frame < morphFrameCount; frame++)
        copyWords(morphFrames[frame], morphFrameSize, block.data() + baseFrameSize + frame * morphFrameSize);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(block.size()), block.data(), GL_STATIC_DRAW);
    glFinish();
}

void Mesh::addAttributes(const Utilities::ModelBuilder &builder) {
    for(const auto &component : builder.getVertexComponents()) {
        if(!isAttributeType(component.type))
            continue;
        // The builder's stride and offset are in 32-bit words and are turned into bytes here.
        attributes.addAttribute(component.name.c_str(), static_cast<GLint>(component.type), component.componentType,
            component.isNormalized() ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(component.stride * WORD_SIZE),
            byteOffset(component.wordOffset * WORD_SIZE));
    }
    attributes.allocate(program);
    attributes.cullUnfound();
}

void Mesh::addDrawCommands(const Utilities::ModelBuilder &builder, const std::map<uint32_t, Texture2D *> &textures) {
    // std::map keeps its keys in order, so begin() is the texture of the smallest id.
    const Texture2D *fallback = textures.empty() ? nullptr : textures.begin()->second;
    for(const auto &material : builder.getMaterials()) {
        const auto found = textures.find(material.id);
        const Texture2D *texture = found != textures.end() ? found->second : fallback;
        drawCommands.push_back({static_cast<GLint>(material.firstVertex), static_cast<GLsizei>(material.vertexCount), texture});
    }
}

void Mesh::bindArray() const {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    attributes.bind(0);
    // glGetError returns only one pending code, so any further codes stay queued.
    const GLenum error = glGetError();
    if(error != GL_NO_ERROR)
        std::cout << "This vertex_array has a problem " << std::dec << error << "\n";
}

void Mesh::noPreBindDraw(GLint textureUniform) const {
    for(const DrawCommand &command : drawCommands) {
        // A command without a texture leaves unit 0 and the sampler as they were.
        if(command.texture != nullptr) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, command.texture->getID());
            glUniform1i(textureUniform, 0);
        }
        glDrawArrays(mode, command.first, command.count);
        const GLenum error = glGetError();
        if(error != GL_NO_ERROR)
            std::cout << "glDrawArrays could have a problem! " << std::dec << error << "\n";
    }
}

void Mesh::unbindArray() const {
    attributes.unbind();
}

}
