/*
 * Compares an expected JSON document or byte buffer with an actual one and reports only the first
 * difference as a GoogleTest assertion result. The JSON comparison walks both values together and
 * builds a path such as "nodes[1].rotation[0]" for each value it visits. Floating-point numbers
 * that differ pass only when a computed member's path covers them, within that member's tolerance.
 * The byte comparison reads floats at the offsets the computed runs list and compares them within
 * one tolerance, and it compares every other byte exactly. The parse helpers record a non-fatal
 * failure on unopenable or malformed input but still return the root as the reader left it.
 */
#include "ExportComparison.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

namespace Support {

namespace {

Json::Value parseStream(std::istream &in, const std::string &source) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    // EXPECT_TRUE records the failure and carries on, so the caller still gets a value to compare,
    // and that comparison then reports the difference too.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << source << ": " << errors;
    return root;
}

// The value on one line, cut short when long.
std::string shown(const Json::Value &value) {
    Json::StreamWriterBuilder builder;
    // No indentation keeps the value on one line, so a shown value is at most 160 characters plus
    // "...".
    builder["indentation"] = "";
    std::string text = Json::writeString(builder, value);
    if(text.size() > 160)
        text = text.substr(0, 160) + "...";
    return text;
}

// Integers of either sign are one kind; a floating-point number is another.
enum class Kind {
    // The order must match NAMES in kindName, which indexes by this value.
    NONE,
    INTEGER,
    REAL,
    TEXT,
    BOOLEAN,
    ARRAY,
    OBJECT
};

Kind kindOf(const Json::Value &value) {
    switch(value.type()) {
    // Signed and unsigned integers share a kind, so 5 stored either way compares equal, while an
    // expected 3 against an actual 3.0 is reported as a kind difference.
    case Json::intValue:
    case Json::uintValue:
        return Kind::INTEGER;
    case Json::realValue:
        return Kind::REAL;
    case Json::stringValue:
        return Kind::TEXT;
    case Json::booleanValue:
        return Kind::BOOLEAN;
    case Json::arrayValue:
        return Kind::ARRAY;
    case Json::objectValue:
        return Kind::OBJECT;
    default:
        return Kind::NONE;
    }
}

const char *kindName(Kind kind) {
    static const char *const NAMES[] = {"null", "integer", "floating-point number", "string", "boolean", "array", "object"};
    return NAMES[static_cast<int>(kind)];
}

std::string shownWithKind(const Json::Value &value) {
    return std::string(kindName(kindOf(value))) + " " + shown(value);
}

bool sameInteger(const Json::Value &a, const Json::Value &b) {
    // Both fit int64: compare as signed. Otherwise both must fit uint64, so -1 against
    // 18446744073709551615 fails both tests and differs.
    if(a.isInt64() && b.isInt64())
        return a.asInt64() == b.asInt64();
    return a.isUInt64() && b.isUInt64() && a.asUInt64() == b.asUInt64();
}

class JsonComparison {
public:
    // Keeps a reference, so computed must outlive the comparison; sameJson uses it within one
    // expression.
    explicit JsonComparison(const std::vector<ComputedMember> &computed) : computed(computed) {}

    // Empty when the values match; otherwise the first difference.
    std::string compare(const Json::Value &expected, const Json::Value &actual, const std::string &path) const {
        const Kind kind = kindOf(expected);
        if(kind != kindOf(actual))
            return named(path) + ": expected " + shownWithKind(expected) + ", found " + shownWithKind(actual);
        switch(kind) {
        case Kind::OBJECT:
            return compareObjects(expected, actual, path);
        case Kind::ARRAY:
            return compareArrays(expected, actual, path);
        case Kind::INTEGER:
            return sameInteger(expected, actual) ? "" : differs(expected, actual, path);
        case Kind::REAL:
            // An exact match passes on any path; an unequal one passes only under a covering
            // computed member.
            return withinTolerance(expected.asDouble(), actual.asDouble(), path) ? "" : differs(expected, actual, path);
        default:
            // Strings, booleans and nulls must be exactly equal.
            return expected == actual ? "" : differs(expected, actual, path);
        }
    }

private:
    static std::string named(const std::string &path) { return path.empty() ? "the document" : path; }

    static std::string differs(const Json::Value &expected, const Json::Value &actual, const std::string &path) {
        std::ostringstream text;
        text << named(path) << ": expected " << shown(expected) << ", found " << shown(actual);
        return text.str();
    }

    bool withinTolerance(double expected, double actual, const std::string &path) const {
        if(expected == actual)
            return true;
        // The first covering member decides, so with "nodes" listed before "nodes[1]", values
        // under nodes[1] get the tolerance of "nodes".
        for(const ComputedMember &member : computed) {
            if(covers(member.path, path))
                return std::fabs(expected - actual) <= member.tolerance;
        }
        return false;
    }

    // True when path is the member's own or one inside it: "nodes[1]" covers
    // "nodes[1]" and "nodes[1].rotation[0]", not "nodes[10]".
    static bool covers(const std::string &member, const std::string &path) {
        // A prefix match alone would let "nodes[1]" cover "nodes[10]"; the character after the
        // prefix must end the path or open a member or index.
        if(path.compare(0, member.size(), member) != 0)
            return false;
        return path.size() == member.size() || path[member.size()] == '.' || path[member.size()] == '[';
    }

    std::string compareObjects(const Json::Value &expected, const Json::Value &actual, const std::string &path) const {
        // The union of both objects' names, in sorted order, so the reported difference does not
        // depend on member order and a name in only one object is still visited.
        std::set<std::string> names;
        for(const std::string &name : expected.getMemberNames())
            names.insert(name);
        for(const std::string &name : actual.getMemberNames())
            names.insert(name);
        for(const std::string &name : names) {
            const std::string member = path.empty() ? name : path + "." + name;
            // A name missing from either side is reported before any deeper comparison.
            if(!actual.isMember(name))
                return member + ": missing, expected " + shown(expected[name]);
            if(!expected.isMember(name))
                return member + ": not expected, found " + shown(actual[name]);
            std::string difference = compare(expected[name], actual[name], member);
            if(!difference.empty())
                return difference;
        }
        return "";
    }

    std::string compareArrays(const Json::Value &expected, const Json::Value &actual, const std::string &path) const {
        const Json::ArrayIndex common = std::min(expected.size(), actual.size());
        // The shared entries are compared first, so a differing entry is reported before a
        // difference in length.
        for(Json::ArrayIndex i = 0; i < common; i++) {
            std::string difference = compare(expected[i], actual[i], path + "[" + std::to_string(i) + "]");
            if(!difference.empty())
                return difference;
        }
        if(expected.size() == actual.size())
            return "";
        std::ostringstream text;
        // common is the index of the first unmatched entry: expected 3 entries, found 2 gives
        // "entry 2 missing" with expected[2] shown.
        text << named(path) << ": expected " << expected.size() << " entries, found " << actual.size() << "; entry " << common
             << (expected.size() > actual.size() ? " missing, expected " + shown(expected[common])
                                                 : " not expected, found " + shown(actual[common]));
        return text.str();
    }

    const std::vector<ComputedMember> &computed;
};

float floatAt(const std::vector<uint8_t> &bytes, size_t offset) {
    float value;
    // memcpy reads a float at any offset, in the host's byte order.
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// The byte offsets of every computed float.
std::set<size_t> computedOffsets(const std::vector<ComputedFloats> &computed) {
    std::set<size_t> offsets;
    for(const ComputedFloats &run : computed) {
        // Each run holds runs groups of floats floats, stride bytes apart: firstByte 16, stride
        // 12, floats 2 and runs 2 give offsets 16, 20, 28 and 32.
        for(size_t r = 0; r < run.runs; r++) {
            for(size_t f = 0; f < run.floats; f++)
                offsets.insert(run.firstByte + r * run.stride + f * 4);
        }
    }
    return offsets;
}

}

Json::Value parseJson(const std::string &text) {
    std::istringstream in(text);
    return parseStream(in, "expected document");
}

Json::Value readJson(const std::string &path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.is_open()) << path << ": cannot be opened";
    return parseStream(in, path);
}

testing::AssertionResult sameJson(
    const Json::Value &expected, const Json::Value &actual, const std::vector<ComputedMember> &computed) {
    // An empty path stands for the root, which the messages name "the document".
    const std::string difference = JsonComparison(computed).compare(expected, actual, "");
    if(difference.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "first difference at " << difference;
}

testing::AssertionResult sameBytes(const std::vector<uint8_t> &expected, const std::vector<uint8_t> &actual,
    const std::vector<ComputedFloats> &computed, float tolerance) {
    const std::set<size_t> floats = computedOffsets(computed);
    const size_t common = std::min(expected.size(), actual.size());
    size_t i = 0;
    while(i < common) {
        // A float is compared only when all four of its bytes lie within both buffers; otherwise
        // its bytes are compared one by one.
        if(floats.count(i) != 0 && i + 4 <= common) {
            const float want = floatAt(expected, i), found = floatAt(actual, i);
            // Written as a negated test so that a NaN on either side, even on both, fails.
            if(!(std::fabs(want - found) <= tolerance)) {
                return testing::AssertionFailure() << "first difference at the computed float at byte " << i << ": expected "
                                                   << std::setprecision(9) << want << ", found " << found;
            }
            i += 4;
            continue;
        }
        if(expected[i] != actual[i]) {
            std::ostringstream text;
            text << "first difference at byte " << i << ": expected " << int(expected[i]) << ", found " << int(actual[i]);
            // As a hint, the 4-byte-aligned word holding the differing byte is also shown as a
            // float, whether or not it holds one.
            const size_t word = i - i % 4;
            if(word + 4 <= common) {
                text << " (as the float at byte " << word << ": expected " << std::setprecision(9) << floatAt(expected, word)
                     << ", found " << floatAt(actual, word) << ")";
            }
            return testing::AssertionFailure() << text.str();
        }
        i++;
    }
    // Reached only when the shared bytes all match, so a length difference is the only one left.
    if(expected.size() != actual.size()) {
        return testing::AssertionFailure() << "expected " << expected.size() << " bytes, found " << actual.size()
                                           << "; the first " << common << " match";
    }
    return testing::AssertionSuccess();
}

}
