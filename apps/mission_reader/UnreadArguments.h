#ifndef APPS_MISSION_READER_UNREAD_ARGUMENTS_H
#define APPS_MISSION_READER_UNREAD_ARGUMENTS_H

#include <string>
#include <vector>

namespace Apps::MissionReader {

// The arguments that only a later action reads: the path of "-o", read by
// the next "-r", "-d" or "-c", and each export switch, read by every later
// "-d" ("-r" writes the bytes as found and reads no switches). The reader is
// told of them and of the actions in the order of the command line; the
// ones no action read are then named, with where they should have stood.
class UnreadArguments {
public:
    // "-o PATH": replaces an earlier path that no action read.
    void output(const std::string &path);
    // An export switch that some decoder reads.
    void exportSwitch(const std::string &argument);
    // An export or the comparison came, done or refused: it stood where the
    // arguments before it are meant for.
    void rawExport();
    void decodedExport();
    void comparison();

    // One line for each argument that no action read, in the order given;
    // empty when every one was read.
    std::vector<std::string> lines() const;

private:
    struct Awaiting {
        enum class Kind {
            OUTPUT,
            SWITCH
        } kind;
        std::string text;
        bool read = false;
        // An action it waits for came before it: it stood after the last one.
        bool afterAction = false;
        // A switch: a raw export came after it, which reads none.
        bool rawAfter = false;
        // An output: the path that replaced it before any action.
        std::string replacedBy;
    };

    // Marks every unread argument of kind as read.
    void readAll(Awaiting::Kind kind);
    static std::string describe(const Awaiting &argument);

    std::vector<Awaiting> awaiting;
    bool outputActionSeen = false;
    bool decodedExportSeen = false;
};

}

#endif // APPS_MISSION_READER_UNREAD_ARGUMENTS_H
