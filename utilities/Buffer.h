#ifndef UTILITIES_BUFFER_H
#define UTILITIES_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace Utilities {

// A growable array of bytes owned by its holder: chunk payloads, resource
// buffers, image cells and encoded files all live in one of these.
class Buffer {
public:
    // Byte order of every multi-byte access. Readers and Writer::writeU16
    // reverse the bytes for SWAP and BIG; addU16/addU32 reverse them for BIG
    // only (they are only ever called with LITTLE and BIG).
    enum Endian {
        NO_SWAP = 0,
        SWAP = 1,
        LITTLE = 2,
        BIG = 3
    };

    // Thrown by a reader or writer on any access past the end of its bytes.
    class BufferOutOfBounds : public std::exception {
    public:
        BufferOutOfBounds(const char *operation, const uint8_t *data, size_t size, size_t index);
        virtual ~BufferOutOfBounds();
        const char *what() const noexcept override;

    private:
        std::string message;
    };

    // A read cursor over borrowed bytes; every read is tested against the end
    // and a failed read leaves the position where it was.
    class Reader {
    public:
        // A chunk of a sequence of chunks: a 4-byte tag, a 4-byte size that
        // counts these 8 header bytes, then the payload.
        static constexpr uint32_t CHUNK_HEADER_SIZE = 8;
        struct ChunkHeader {
            uint32_t tag;
            uint32_t size;
            // The payload's length: size - 8, or 0 for a size below 8.
            uint32_t payloadLength() const { return size < CHUNK_HEADER_SIZE ? 0 : size - CHUNK_HEADER_SIZE; }
        };
        // What a chunk size below the 8 header bytes means to its reader: an
        // empty chunk, or one that cannot fit.
        enum class ShortChunk {
            EMPTY,
            REFUSED
        };

        Reader(const uint8_t *data, size_t size);
        virtual ~Reader();

        // Each throws BufferOutOfBounds when the value does not fit.
        uint8_t readU8();
        int8_t readI8();
        uint16_t readU16(Endian endian);
        int16_t readI16(Endian endian);
        uint32_t readU32(Endian endian);
        uint64_t readU64(Endian endian);

        // Copies the next count bytes to destination and moves past them.
        void readBytes(uint8_t *destination, size_t count);
        // A reader over the next count bytes; this reader moves past them.
        Reader getReader(size_t count);
        // Reads the tag and the size of the chunk at the position; throws
        // like readU32 when they are cut.
        ChunkHeader readChunkHeader(Endian endian);
        // The payload of the chunk whose header was just read, as a reader of
        // its own; this reader moves past the chunk. Throws BufferOutOfBounds
        // ("getReader") when the payload runs past the end, as a size below 8
        // does when shortChunk is REFUSED.
        Reader readChunkPayload(const ChunkHeader &header, ShortChunk shortChunk);
        // Moves past the payload of the chunk whose header was just read, a
        // size below 8 giving none; throws BufferOutOfBounds ("setPosition")
        // when the payload runs past the end.
        void skipChunkPayload(const ChunkHeader &header);
        // Throws when offset is beyond the size; the size itself is allowed.
        void setPosition(size_t offset);
        // Every remaining byte as bits, most significant bit of each byte first.
        std::vector<bool> getBitfield();

        size_t getPosition() const { return position; }
        size_t totalSize() const { return size; }
        bool ended() const { return position == size; }

    private:
        const uint8_t *need(const char *operation, size_t count) const;
        uint64_t readUnsigned(const char *operation, size_t count, Endian endian);

        const uint8_t *data;
        size_t size;
        size_t position;
    };

    // A write cursor over borrowed bytes; it never grows them.
    class Writer {
    public:
        Writer(uint8_t *data, size_t size);
        virtual ~Writer();

        // Each throws BufferOutOfBounds when the value does not fit.
        void writeU8(uint8_t value);
        void writeU16(uint16_t value, Endian endian);

        size_t getPosition() const { return position; }
        size_t totalSize() const { return size; }

    private:
        uint8_t *need(const char *operation, size_t count) const;

        uint8_t *data;
        size_t size;
        size_t position;
    };

    Buffer();
    Buffer(const uint8_t *bytes, size_t count);
    virtual ~Buffer();

    // Appends count bytes from bytes, or count zero bytes when bytes is null.
    void add(const uint8_t *bytes, size_t count);
    // Appends count zero bytes.
    void allocate(size_t count);
    void addU16(uint16_t value, Endian endian);
    void addU32(uint32_t value, Endian endian);
    void reserve(size_t count);

    // Writes every byte to the file at path, whole or not at all
    // (FileWriter): false, after its line on standard error, when it could not.
    bool write(const std::string &path) const;

    // A reader over all bytes; an empty buffer gives an empty reader.
    Reader getReader() const;
    // A writer over [offset, offset + length), length 0 meaning to the end;
    // empty (every write throws) when that range holds no byte or does not fit.
    Writer getWriter(size_t offset = 0, size_t length = 0);

    const uint8_t *dat() const { return data.empty() ? nullptr : data.data(); }
    uint8_t *dat() { return data.empty() ? nullptr : data.data(); }
    size_t getByteAmount() const { return data.size(); }

    std::vector<uint8_t> &getVector() { return data; }
    const std::vector<uint8_t> &getVector() const { return data; }

private:
    std::vector<uint8_t> data;
};

}

#endif // UTILITIES_BUFFER_H
