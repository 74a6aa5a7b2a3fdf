#include "IFF.h"

#include "ACT/Unknown.h"
#include "ANMResource.h"
#include "BMPResource.h"
#include "ChunkFile.h"
#include "DCSResource.h"
#include "FontResource.h"
#include "MSICResource.h"
#include "NetResource.h"
#include "ObjResource.h"
#include "PTCResource.h"
#include "PYRResource.h"
#include "SNDSResource.h"
#include "TagID.h"
#include "TilResource.h"
#include "UnkResource.h"
#include "WAVResource.h"
#include "utilities/Writing/ExportFolder.h"
#include "utilities/Writing/FileWriter.h"

#include "utilities/PrintableText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace Data::Mission {

namespace {

using Utilities::Buffer;
using Utilities::Writing::FileWriter;

constexpr uint32_t FILL_TAG = tagID("FILL");
constexpr uint32_t SHOC_TAG = tagID("SHOC");
constexpr uint32_t SHDR_TAG = tagID("SHDR");
constexpr uint32_t SDAT_TAG = tagID("SDAT");
constexpr uint32_t MSIC_TAG = tagID("MSIC");
constexpr uint32_t SWVR_TAG = tagID("SWVR");

// Every chunk of the file has the header of a payload chunk: tag, then a size counting these bytes.
constexpr uint32_t CHUNK_HEADER_SIZE = Buffer::Reader::CHUNK_HEADER_SIZE;
// "SHOC": 8 unread bytes, then the sub-tag.
constexpr uint32_t SHOC_PREFIX_SIZE = 12;
// "SHDR": 4 unread bytes, resource tag, resource id, data size, then the resource header.
constexpr uint32_t SHDR_PREFIX_SIZE = 28;

using PrototypeTable = std::map<uint32_t, std::unique_ptr<Resource>>;

void addGeneric(PrototypeTable &table, uint32_t tag, const char *extension) {
    table[tag] = std::make_unique<UnkResource>(tag, extension);
}

// The registry of chunk types: one prototype per tag, cloned for each record.
const PrototypeTable &fileTypeList() {
    static const PrototypeTable table = [] {
        PrototypeTable list;
        // Resource types kept as raw payloads.
        addGeneric(list, tagID("Cctr"), "ctr");
        addGeneric(list, tagID("Csfx"), "sfx");
        addGeneric(list, tagID("Cshd"), "shd");
        addGeneric(list, tagID("Ctos"), "tos");
        addGeneric(list, tagID("RPNS"), "rpns");
        addGeneric(list, tagID("SWVR"), "swvr");

        // Images: textures, palette videos, particle sprites.
        list[tagID("Cbmp")] = std::make_unique<BMPResource>();
        list[tagID("canm")] = std::make_unique<ANMResource>();
        list[tagID("Cpyr")] = std::make_unique<PYRResource>();

        // Fonts, sounds and music. The music ("MSIC") is made by the container itself.
        list[tagID("Cfnt")] = std::make_unique<FontResource>();
        list[tagID("Cwav")] = std::make_unique<WAVResource>();
        list[tagID("snds")] = std::make_unique<SNDSResource>();

        // Actors, navigation node maps, element lists. Both actor tags pick
        // their kind from the data; what they make is filed under "Cact".
        list[tagID("Cact")] = std::make_unique<ACT::Unknown>();
        list[tagID("Csac")] = std::make_unique<ACT::Unknown>();
        list[tagID("Cnet")] = std::make_unique<NetResource>();
        list[tagID("Cdcs")] = std::make_unique<DCSResource>();

        // 3D models.
        list[tagID("Cobj")] = std::make_unique<ObjResource>();

        // Terrain sections and the map tile grid.
        list[tagID("Cptc")] = std::make_unique<PTCResource>();
        list[tagID("Ctil")] = std::make_unique<TilResource>();

        return list;
    }();
    return table;
}

// A 32-bit value of a chunk header already read into memory (always 4 bytes there).
uint32_t readU32(const uint8_t *bytes, Buffer::Endian endian) {
    if(endian == Buffer::BIG)
        return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    return (uint32_t(bytes[3]) << 24) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[1]) << 8) | bytes[0];
}

// A tag as its four characters, first the most significant byte; bytes that
// a terminal would not show as they are, as escapes.
std::string tagText(uint32_t tag) {
    const char text[] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
    return Utilities::printableText(std::string(text, 4));
}

// The raw dump of a resource: exactly its data bytes; no data gives an empty file.
void writeRaw(const Resource &resource, const std::string &path) {
    const Buffer *data = resource.getData();
    if(data != nullptr)
        data->write(path);
    else
        FileWriter::write(path, nullptr, 0);
}

// The folder an export writes into, as given ("" standing for the working
// folder), pinned: when it could not be opened (missing, not a folder), one
// line says so instead of one for each file that could not be written in it.
bool isExportFolder(const std::string &folder, const Utilities::Writing::ExportFolder &pinned) {
    if(pinned.getReason() == 0)
        return true;
    FileWriter::reportFailure(folder, pinned.getReason());
    return false;
}

// Whether the data that came for a record does not match the size it
// announced. A record announcing 0 reserves nothing and takes every piece
// that comes; one announcing more tells a piece lost or one of the next
// record's taken (when that record's header chunk was damaged).
bool isDataSizeMismatch(uint32_t announced, size_t arrived) {
    return arrived < announced || (announced != 0 && arrived > announced);
}

// The start of a line that names a resource: the file, the resource's file
// name and its offset.
std::ostream &writeResourceName(std::ostream &line, const std::string &path, const Resource &resource) {
    return line << "\"" << path << "\": resource "
                << resource.getFullName(static_cast<unsigned int>(resource.getIndexWithinTag())) << " at offset "
                << resource.getOffset() << " ";
}

// The reason of an exception for a line, which can quote the payload's bytes.
std::string describeError(const std::exception &error) {
    std::string reason = error.what();
    while(!reason.empty() && reason.back() == '\n')
        reason.pop_back();
    return Utilities::printableText(reason);
}

// The generic resource that keeps the raw bytes of one that could not be
// decoded, under the name and in the place it had ("act_3_sac").
std::unique_ptr<Resource> keepRaw(const Resource &resource) {
    const unsigned int indexWithinTag = static_cast<unsigned int>(resource.getIndexWithinTag());
    auto raw = std::make_unique<UnkResource>(resource.getResourceTagID(), resource.getFileExtension());
    raw->keepFullName(indexWithinTag, resource.getFullName(indexWithinTag));
    raw->setOffset(resource.getOffset());
    raw->setIndex(resource.getIndex());
    raw->setIndexWithinTag(resource.getIndexWithinTag());
    raw->setResourceID(resource.getResourceID());
    raw->setMemory(resource.getHeader(), resource.getData());
    return raw;
}

// A resource header record and the data gathered for it.
struct ResourceType {
    uint32_t tag;
    uint32_t offset;
    int32_t index;
    uint32_t resourceID;
    // The data size the record announces.
    uint32_t dataSize;
    // Where the first data byte beyond the announced size lies, when more came.
    uint64_t beyondOffset = 0;
    std::unique_ptr<Buffer> header;
    std::unique_ptr<Buffer> data;
};

}

class IFF::Scan {
public:
    // Its lines on standard error go through the container's report.
    Scan(IFF &container, std::ostream &output) : container(container), path(container.name), output(output) {}

    // Reads every chunk; false, after saying why, when the file could not be opened.
    bool run();

    Resource::ParseSettings settings;
    bool recognised = false;
    std::vector<ResourceType> records;
    std::unique_ptr<Buffer> music;
    uint64_t musicOffset = 0;

private:
    // Reads the chunk at position; false when the reading stops there.
    bool readChunk(uint64_t position, uint64_t &next);
    // Steps over a run of zero bytes at position, in one line; false when
    // no such run stands there.
    bool skipZeroRun(uint64_t position, uint64_t &next);
    bool recognise(const uint8_t *chunkHeader, uint64_t &next);
    void handleChunk(uint32_t tag, uint32_t size, uint64_t position, uint32_t length);
    uint32_t readSubTag(uint8_t *prefix, uint32_t length);
    bool readRecordFields(uint8_t *prefix, uint32_t length);
    void handleShoc(uint64_t position, uint32_t length);
    void handleUnknown(uint32_t tag, uint32_t size, uint64_t position, uint32_t length);
    void handleResourceHeader(uint64_t position, const uint8_t *prefix, uint32_t length);
    void appendData(ResourceType &record, uint32_t length);
    void handleMusic(uint64_t position, uint32_t length);
    // One line on standard error naming the path and why it did not open.
    void reportUnopened(const char *reason) const;
    void reportStream();
    // One line on standard error naming a "SHOC" chunk that was skipped.
    void reportUnusable(uint64_t position);
    // What a damaged "SHOC" chunk (read up to its sub-tag) takes with it,
    // followed by "is" or "are".
    std::string describeLostRecord(uint8_t *prefix, uint32_t length);
    std::string describeLostData(uint32_t length) const;
    // One line on standard error naming a chunk that holds a "SHOC" chunk's
    // payload under another tag, and what is lost with it.
    void reportDamagedShoc(uint64_t position, const std::string &lost);
    // One line on standard error: where the reading stopped and what it left.
    void reportStop(uint64_t position);

    IFF &container;
    const std::string &path;
    std::ostream &output;
    ChunkFile file;
};

bool IFF::Scan::run() {
    if(!file.open(path)) {
        reportUnopened(std::strerror(errno));
        return false;
    }
    // A folder opens but holds no bytes; a pipe or a device has no end
    // that a damaged file could be told from.
    if(!file.isRegularFile()) {
        reportUnopened(file.isFolder() ? std::strerror(EISDIR) : "Not a regular file");
        file.close();
        return false;
    }
    uint64_t position = 0;
    uint64_t next = 0;
    while(readChunk(position, next))
        position = next;
    if(recognised && position < file.size())
        reportStop(position);
    reportStream();
    return true;
}

bool IFF::Scan::readChunk(uint64_t position, uint64_t &next) {
    file.seek(position);
    if(recognised && skipZeroRun(position, next))
        return true;
    uint8_t chunkHeader[CHUNK_HEADER_SIZE];
    if(!file.read(chunkHeader, CHUNK_HEADER_SIZE))
        return false;
    if(!recognised)
        return recognise(chunkHeader, next) && next <= file.size();
    const Buffer::Reader::ChunkHeader chunk = Buffer::Reader(chunkHeader, CHUNK_HEADER_SIZE).readChunkHeader(settings.endian);
    next = position + CHUNK_HEADER_SIZE + chunk.payloadLength();
    // A bare "FILL" tag right before a "SHOC" chunk: its "size" is the next tag.
    if(chunk.tag == FILL_TAG && chunk.size == SHOC_TAG)
        next = position + 4;
    // A chunk that claims more than the file holds ends the reading.
    if(next > file.size())
        return false;
    if(chunk.tag != FILL_TAG)
        handleChunk(chunk.tag, chunk.size, position, chunk.payloadLength());
    return !file.failed();
}

// No chunk has a size of 0 (a size counts its own 8 bytes), so a chunk
// header of zero bytes is none: the zeros run up to the next byte that is
// not zero, where the next chunk is read, and are said in one line. Zero
// bytes that run to the end of the file are padding, as after an
// interrupted copy or on a disc that pads files to its sector size. Before
// the end they stand where chunks were lost (the format pads with "FILL"
// chunks), so the file is damaged there. Fewer zeros than a chunk header
// are no run: a file that ends in them ends inside a chunk header.
bool IFF::Scan::skipZeroRun(uint64_t position, uint64_t &next) {
    const uint64_t length = file.skipZeros();
    next = position + length;
    if(length < CHUNK_HEADER_SIZE) {
        file.seek(position);
        return false;
    }
    if(next == file.size())
        output << length << " zero bytes from offset " << position << " to the end of the file are padding\n";
    else
        container.report(Reading::READ_IN_PART) << "\"" << path << "\": " << length << " zero bytes at offset " << position
                                                << " stand where a chunk should begin, and are skipped\n";
    return true;
}

bool IFF::Scan::recognise(const uint8_t *chunkHeader, uint64_t &next) {
    if(std::memcmp(chunkHeader, "CTRL", 4) == 0) {
        output << "\"" << path << "\" is a valid big endian mission file\n";
        settings.fileKind = 0;
        settings.isOppositeEndian = true;
        settings.endian = Buffer::BIG;
    } else if(std::memcmp(chunkHeader, "LRTC", 4) == 0) {
        output << "\"" << path << "\" is a valid little endian mission file\n";
        settings.fileKind = 1;
        settings.isOppositeEndian = false;
        settings.endian = Buffer::LITTLE;
    } else {
        return false;
    }
    recognised = true;
    next = CHUNK_HEADER_SIZE + Buffer::Reader(chunkHeader, CHUNK_HEADER_SIZE).readChunkHeader(settings.endian).payloadLength();
    return true;
}

void IFF::Scan::handleChunk(uint32_t tag, uint32_t size, uint64_t position, uint32_t length) {
    switch(tag) {
    case MSIC_TAG:
        handleMusic(position, length);
        break;
    case SWVR_TAG:
        break;
    case SHOC_TAG:
        handleShoc(position, length);
        break;
    default:
        handleUnknown(tag, size, position, length);
        break;
    }
}

// The sub-tag of a payload of length bytes read as a "SHOC" chunk's, with
// the prefix before it; 0 when the payload is too short for it.
uint32_t IFF::Scan::readSubTag(uint8_t *prefix, uint32_t length) {
    if(length < SHOC_PREFIX_SIZE || !file.read(prefix, SHOC_PREFIX_SIZE))
        return 0;
    return readU32(prefix + 8, settings.endian);
}

// The rest of a header record's fixed fields after the sub-tag; false when
// the payload is too short for them.
bool IFF::Scan::readRecordFields(uint8_t *prefix, uint32_t length) {
    return length >= SHDR_PREFIX_SIZE && file.read(prefix + SHOC_PREFIX_SIZE, SHDR_PREFIX_SIZE - SHOC_PREFIX_SIZE);
}

void IFF::Scan::handleShoc(uint64_t position, uint32_t length) {
    uint8_t prefix[SHDR_PREFIX_SIZE];
    const uint32_t subTag = readSubTag(prefix, length);

    if(subTag == SHDR_TAG) {
        // A record too small for its fields is skipped without the line on
        // standard output, but its resource is lost all the same.
        if(readRecordFields(prefix, length))
            handleResourceHeader(position, prefix, length);
        else
            reportUnusable(position);
    } else if(subTag == SDAT_TAG && !records.empty()) {
        appendData(records.back(), length - SHOC_PREFIX_SIZE);
    } else {
        output << "This SHOC chunk is either too small or has an invalid tag.\n";
        reportUnusable(position);
    }
}

// Mission files may hold chunks of kinds the reader does not take, and
// those are only printed. A chunk whose payload has "SHDR" or "SDAT" where a
// "SHOC" chunk's sub-tag stands is most likely a "SHOC" chunk whose tag was
// damaged; the record or the data it holds is lost, and nothing else would
// tell of a record without data after it.
void IFF::Scan::handleUnknown(uint32_t tag, uint32_t size, uint64_t position, uint32_t length) {
    output << "typeID: 0x" << std::hex << tag << std::dec << " chunk_size: " << static_cast<int32_t>(size) << "\n";
    uint8_t prefix[SHDR_PREFIX_SIZE];
    const uint32_t subTag = readSubTag(prefix, length);
    if(subTag == SHDR_TAG)
        reportDamagedShoc(position, describeLostRecord(prefix, length));
    else if(subTag == SDAT_TAG)
        reportDamagedShoc(position, describeLostData(length));
}

// A record too short for its fields is named without them.
std::string IFF::Scan::describeLostRecord(uint8_t *prefix, uint32_t length) {
    if(!readRecordFields(prefix, length))
        return "a header record is";
    return "the header record of a " + tagText(readU32(prefix + 16, settings.endian)) + " resource with id " +
        std::to_string(readU32(prefix + 20, settings.endian)) + " is";
}

// The data would have gone to the latest record, if there is one.
std::string IFF::Scan::describeLostData(uint32_t length) const {
    std::string text = std::to_string(length - SHOC_PREFIX_SIZE) + " bytes of data";
    if(!records.empty())
        text += " of the " + tagText(records.back().tag) + " resource at offset " + std::to_string(records.back().offset);
    return text + " are";
}

// A piece that takes the data past its announced size most likely belongs
// to a resource whose header record was damaged; where it begins is kept
// for the line that names the resource.
void IFF::Scan::appendData(ResourceType &record, uint32_t length) {
    const uint64_t start = file.position();
    const size_t before = record.data->getByteAmount();
    file.append(*record.data, length);
    if(before <= record.dataSize && record.data->getByteAmount() > record.dataSize)
        record.beyondOffset = start + (record.dataSize - before);
}

void IFF::Scan::handleResourceHeader(uint64_t position, const uint8_t *prefix, uint32_t length) {
    // The data of the previous record is complete: give back what its
    // announced size reserved beyond what came.
    if(!records.empty())
        records.back().data->getVector().shrink_to_fit();

    ResourceType record;
    record.tag = readU32(prefix + 16, settings.endian);
    record.offset = static_cast<uint32_t>(position);
    record.index = static_cast<int32_t>(records.size());
    record.resourceID = readU32(prefix + 20, settings.endian);
    record.dataSize = readU32(prefix + 24, settings.endian);
    record.header = std::make_unique<Buffer>();
    record.data = std::make_unique<Buffer>();
    file.append(*record.header, length - SHDR_PREFIX_SIZE);
    // The announced data size only reserves room, never more than the file has left.
    uint64_t left = file.size() - std::min(file.size(), file.position());
    record.data->reserve(static_cast<size_t>(std::min<uint64_t>(record.dataSize, left)));
    records.push_back(std::move(record));
}

void IFF::Scan::handleMusic(uint64_t position, uint32_t length) {
    if(music == nullptr) {
        music = std::make_unique<Buffer>();
        musicOffset = position;
    }
    file.append(*music, length);
}

// A path with a typo would otherwise read nothing and look like success.
void IFF::Scan::reportUnopened(const char *reason) const {
    container.report(Reading::NOT_OPENED) << "Cannot open \"" << path << "\": " << reason << "\n";
}

// A chunk that is skipped takes a resource, or some of its data, with it.
void IFF::Scan::reportUnusable(uint64_t position) {
    container.report(Reading::READ_IN_PART) << "\"" << path << "\": the SHOC chunk at offset " << position
                                            << " is either too small or has an invalid tag\n";
}

void IFF::Scan::reportDamagedShoc(uint64_t position, const std::string &lost) {
    container.report(Reading::READ_IN_PART) << "\"" << path << "\": the chunk at offset " << position
                                            << " is a damaged SHOC chunk, and " << lost << " lost with it\n";
}

// What was read before still loads; the line tells that the rest was lost.
void IFF::Scan::reportStop(uint64_t position) {
    container.report(Reading::READ_IN_PART) << "\"" << path << "\" was read only in part: reading stopped at offset " << position
                                            << ", " << file.size() - position << " bytes left unread\n";
}

void IFF::Scan::reportStream() {
    if(errno != 0) {
        if(file.failed()) {
            output << "There is a logical error detected with the reading of the IFF or Mission File. Please report this to the "
                      "developer!\n";
            output << "Error: " << std::strerror(errno) << "\n";
        }
        if(file.broken())
            output << "There is a input error detected with the reading of the IFF or Mission File.\n";
    }
    file.close();
    if(!recognised) {
        output << "This file is not a little endian iff file or big endian iff file.\n";
        container.report(Reading::NOT_MISSION_FILE)
            << "\"" << path << "\" is not a mission file: it does not begin with a CTRL chunk\n";
    }
}

IFF::IFF() : type(UNRECOGNISED_FILE), reading(Reading::NOT_OPENED), count(0) {}

IFF::~IFF() {}

void IFF::open(const char *path) {
    // An error number left from an earlier failure must not be taken for one of this read.
    errno = 0;
    name = path;
    // Whole until a line says otherwise.
    reading = Reading::READ_WHOLE;
    Scan scan(*this, std::cout);
    if(!scan.run())
        return;
    if(scan.recognised)
        type = scan.settings.endian == Utilities::Buffer::BIG ? BIG_ENDIAN_FILE : LITTLE_ENDIAN_FILE;
    makeResources(scan);
    linkResources();
}

std::ostream &IFF::report(Reading kind) {
    if(kind < reading)
        reading = kind;
    return std::cerr;
}

std::ostream &IFF::reportResource(const Resource &resource, Reading kind) {
    named.insert(&resource);
    return writeResourceName(report(kind), name, resource);
}

void IFF::makeResources(Scan &scan) {
    const PrototypeTable &prototypes = fileTypeList();
    for(ResourceType &record : scan.records) {
        auto prototype = prototypes.find(record.tag);
        std::unique_ptr<Resource> resource(prototype != prototypes.end()
                ? prototype->second->genResourceByType(*record.header, *record.data)
                : new UnkResource(record.tag, "unk"));
        resource->setOffset(record.offset);
        resource->setIndex(record.index);
        resource->setResourceID(record.resourceID);
        const size_t arrived = record.data->getByteAmount();
        resource->setMemory(std::move(record.header), std::move(record.data));
        std::optional<std::string> keptRawReason;
        resource = decode(std::move(resource), scan.settings, true, keptRawReason);
        // Data that came short or went beyond is what went wrong first.
        if(isDataSizeMismatch(record.dataSize, arrived))
            reportDataSize(*resource, arrived, record.dataSize, record.beyondOffset);
        fileDecoded(std::move(resource), keptRawReason);
    }
    if(scan.music != nullptr) {
        // Every "MSIC" chunk together forms the one music resource.
        auto music = std::make_unique<MSICResource>();
        music->setOffset(static_cast<size_t>(scan.musicOffset));
        music->setMemory(nullptr, std::move(scan.music));
        std::optional<std::string> keptRawReason;
        fileDecoded(decode(std::move(music), scan.settings, false, keptRawReason), keptRawReason);
    }
}

// The data of a record comes in pieces after it. A file cut short, or a
// chunk size that skips pieces, leaves the resource without some of them;
// pieces that go on past an announced size above 0 are most likely those
// of a resource whose header record was damaged, from the offset given on.
void IFF::reportDataSize(const Resource &resource, uint64_t arrived, uint64_t announced, uint64_t beyondOffset) {
    std::ostream &line = reportResource(resource, Reading::READ_IN_PART);
    if(arrived < announced)
        line << "has " << arrived << " of its " << announced << " bytes of data\n";
    else
        line << "got " << arrived - announced << " bytes of data beyond its " << announced << " announced, from offset "
             << beyondOffset << "\n";
}

void IFF::linkResources() {
    linkMapGrid();
    linkModelTextures();
    linkSectionTextures();
}

// The first map tile grid gets the terrain sections and the map image made
// of their point images. "PYR" in the two messages means the map tile grid.
void IFF::linkMapGrid() {
    PTCResource *grid = nullptr;
    for(PTCResource *candidate : PTCResource::getVector(*this)) {
        if(candidate != nullptr) {
            grid = candidate;
            break;
        }
    }
    if(grid == nullptr) {
        if(!getResources(TilResource::IDENTIFIER_TAG).empty())
            report(Reading::DAMAGED) << "Error: PYR resource is not found, but the Til resources are in the file." << std::endl;
        return;
    }
    std::vector<TilResource *> sections = TilResource::getVector(*this);
    if(sections.empty()) {
        report(Reading::DAMAGED) << "Error: PYR resource is found, but there are no Til resources." << std::endl;
        return;
    }
    grid->linkSections(sections);
}

// Each model learns the ids and image file names of the textures its faces use.
void IFF::linkModelTextures() {
    if(getResources(ObjResource::IDENTIFIER_TAG).empty())
        return;
    std::vector<BMPResource *> textures = BMPResource::getVector(*this);
    if(textures.empty())
        return;
    for(ObjResource *model : ObjResource::getVector(*this)) {
        if(model != nullptr)
            model->linkTextures(textures);
    }
}

// Each terrain section names the images of its eight texture slots.
void IFF::linkSectionTextures() {
    if(getResources(TilResource::IDENTIFIER_TAG).empty())
        return;
    std::vector<BMPResource *> textures = BMPResource::getVector(*this);
    for(TilResource *section : TilResource::getVector(*this)) {
        if(section != nullptr)
            section->linkTextures(textures);
    }
}

std::unique_ptr<Resource> IFF::decode(std::unique_ptr<Resource> resource, const Resource::ParseSettings &settings,
    bool withHeader, std::optional<std::string> &keptRawReason) {
    auto list = resources.find(resource->getResourceTagID());
    resource->setIndexWithinTag(list != resources.end() ? static_cast<int32_t>(list->second.size()) : 0);
    try {
        if(withHeader)
            resource->processHeader(settings);
        resource->parse(settings);
        return resource;
    } catch(const std::exception &error) {
        // A resource that cannot be decoded is kept as its raw bytes, so the
        // raw export still has it and the rest of the file still loads.
        keptRawReason = describeError(error);
        return keepRaw(*resource);
    }
}

void IFF::fileDecoded(std::unique_ptr<Resource> resource, const std::optional<std::string> &keptRawReason) {
    if(keptRawReason && named.count(resource.get()) == 0)
        reportResource(*resource, Reading::DAMAGED) << "could not be decoded and is kept raw: " << *keptRawReason << "\n";
    addResource(resource.release());
}

void IFF::addResource(Resource *resource) {
    std::unique_ptr<Resource> owned(resource);
    // What a decoder found damaged would otherwise only show as files
    // missing from the decoded export.
    if(!resource->getDamage().empty() && named.count(resource) == 0)
        reportResource(*resource, Reading::DAMAGED) << "is damaged: " << Utilities::printableText(resource->getDamage()) << "\n";
    resources[resource->getResourceTagID()].push_back(std::move(owned));
    count++;
}

std::vector<Resource *> IFF::getResources(uint32_t tag) const {
    std::vector<Resource *> list;
    auto found = resources.find(tag);
    if(found != resources.end()) {
        for(const auto &resource : found->second)
            list.push_back(resource.get());
    }
    return list;
}

std::vector<Resource *> IFF::getAllResources() const {
    std::vector<Resource *> list;
    list.reserve(count);
    for(const auto &entry : resources) {
        for(const auto &resource : entry.second)
            list.push_back(resource.get());
    }
    return list;
}

bool IFF::compareFunction(const Resource *left, const Resource *right) {
    return *left < *right;
}

// Gathered from the types themselves, so that a switch a type reads is
// known as soon as the type declares it; each named once, in the order
// of the registry's tags.
const std::vector<std::string> &IFF::getExportSwitches() {
    static const std::vector<std::string> switches = [] {
        std::vector<std::string> list;
        auto gather = [&list](const Resource &type) {
            for(const std::string &name : type.getExportSwitches()) {
                if(std::find(list.begin(), list.end(), name) == list.end())
                    list.push_back(name);
            }
        };
        for(const auto &entry : fileTypeList())
            gather(*entry.second);
        // The music is made by the container itself, not cloned from the registry.
        gather(MSICResource());
        return list;
    }();
    return switches;
}

void IFF::exportAllResources(const char *folder, bool decoded, const std::vector<std::string> &arguments) const {
    if(count == 0)
        return;
    std::string base = folder;
    if(!base.empty() && base.back() != '/')
        base += '/';
    // Opened once: every file of the export lands in this very folder, or
    // fails, whatever is swapped in at its name or above it meanwhile.
    const Utilities::Writing::ExportFolder pinned(base);
    if(!isExportFolder(folder, pinned))
        return;
    for(const auto &entry : resources) {
        for(const auto &resource : entry.second) {
            std::string path = base + resource->getFullName(static_cast<unsigned int>(resource->getIndexWithinTag()));
            if(decoded) {
                const unsigned int written = FileWriter::getWrittenCount(), failed = FileWriter::getFailureCount();
                resource->write(path.c_str(), arguments);
                reportUnexported(*resource, written, failed, arguments);
            } else {
                writeRaw(*resource, path + "." + resource->getFileExtension());
            }
        }
    }
}

// A write that put no file in place and named no failure, for a type whose
// export makes files, is a resource missing from the export with nothing
// said; "--dry" asks for exactly that, and a resource already named as
// damaged is not named again.
void IFF::reportUnexported(const Resource &resource, unsigned int writtenBefore, unsigned int failedBefore,
    const std::vector<std::string> &arguments) const {
    if(!resource.hasExportFiles() || named.count(&resource) != 0 ||
        std::find(arguments.begin(), arguments.end(), Resource::DRY_SWITCH) != arguments.end())
        return;
    if(FileWriter::getWrittenCount() == writtenBefore && FileWriter::getFailureCount() == failedBefore)
        writeResourceName(std::cerr, name, resource) << "was not exported: its export wrote no file\n";
}

void IFF::compare(const IFF &operand, std::ostream &out) const {
    std::vector<Resource *> mine = getAllResources();
    std::vector<Resource *> theirs = operand.getAllResources();
    std::sort(mine.begin(), mine.end(), compareFunction);
    std::sort(theirs.begin(), theirs.end(), compareFunction);

    // Four '@' match no extension, so the first resource always opens a block.
    std::string format(4, '@');
    size_t i = 0, j = 0;
    unsigned matches = 0, pairs = 0;
    while(i < mine.size() && j < theirs.size()) {
        if(mine[i]->getFileExtension() != format) {
            if(pairs != 0)
                out << pairs << " pairs of " << format << " found!" << std::endl;
            format = mine[i]->getFileExtension();
            out << std::endl << "For format " << format << std::endl;
            pairs = 0;
        }
        if(*theirs[j] < *mine[i]) {
            j++;
        } else if(*mine[i] < *theirs[j]) {
            i++;
        } else {
            out << "\t" << name << " Index:" << mine[i]->getIndexWithinTag() << std::endl;
            out << "\t" << operand.name << " Index:" << theirs[j]->getIndexWithinTag() << std::endl;
            out << std::endl;
            i++, j++, matches++, pairs++;
        }
    }
    if(pairs != 0)
        out << pairs << " pairs of " << format << " found!" << std::endl;
    out << "Overall there where " << matches << " matches" << std::endl;
    out << "index_of_this is " << i << " while " << mine.size() << " is the limit" << std::endl;
    out << "index_of_operand is " << j << " while " << theirs.size() << " is the limit" << std::endl;
}

}
