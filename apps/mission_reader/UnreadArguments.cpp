/*
 * Keeps each -o path and each export switch as an Awaiting entry, and has every action mark the
 * entries it reads. A new -o marks the older outputs that are unread and not yet replaced as
 * replaced, and readAll skips replaced entries, so they are always listed. afterAction records
 * whether an action that reads the entry had already come; describe uses it, together with
 * rawAfter and replacedBy, to word each entry's line.
 */
#include "apps/mission_reader/UnreadArguments.h"

namespace Apps::MissionReader {

namespace {

std::string quotedOutput(const std::string &path) {
    return "\"-o " + path + "\"";
}

}

void UnreadArguments::output(const std::string &path) {
    // Only the last -o before an action counts; an earlier unread one is replaced.
    for(Awaiting &earlier : awaiting) {
        // The empty check keeps the first replacement: with "-o a -o b -o c", a is replaced by b
        // and b by c.
        if(earlier.kind == Awaiting::Kind::OUTPUT && !earlier.read && earlier.replacedBy.empty())
            earlier.replacedBy = path;
    }
    // afterAction is true when any export or comparison came before this path.
    awaiting.push_back({Awaiting::Kind::OUTPUT, path, false, outputActionSeen, false, ""});
}

void UnreadArguments::exportSwitch(const std::string &argument) {
    awaiting.push_back({Awaiting::Kind::SWITCH, argument, false, decodedExportSeen, false, ""});
}

void UnreadArguments::rawExport() {
    readAll(Awaiting::Kind::OUTPUT);
    // Every switch given so far gets rawAfter, also one already read; only unread ones are
    // described, so only they show it.
    for(Awaiting &argument : awaiting) {
        if(argument.kind == Awaiting::Kind::SWITCH)
            argument.rawAfter = true;
    }
    outputActionSeen = true;
}

void UnreadArguments::decodedExport() {
    readAll(Awaiting::Kind::OUTPUT);
    readAll(Awaiting::Kind::SWITCH);
    outputActionSeen = true;
    decodedExportSeen = true;
}

void UnreadArguments::comparison() {
    readAll(Awaiting::Kind::OUTPUT);
    outputActionSeen = true;
}

std::vector<std::string> UnreadArguments::lines() const {
    std::vector<std::string> named;
    for(const Awaiting &argument : awaiting) {
        if(!argument.read)
            named.push_back(describe(argument));
    }
    return named;
}

void UnreadArguments::readAll(Awaiting::Kind kind) {
    for(Awaiting &argument : awaiting) {
        // A replaced output never becomes read, so lines always names it.
        if(argument.kind == kind && argument.replacedBy.empty())
            argument.read = true;
    }
}

// Each line says where the argument stands against the actions that read it,
// so that the user sees where it should have stood.
std::string UnreadArguments::describe(const Awaiting &argument) {
    if(argument.kind == Awaiting::Kind::OUTPUT) {
        if(!argument.replacedBy.empty())
            return quotedOutput(argument.text) + " was replaced by " + quotedOutput(argument.replacedBy) +
                " before any export or comparison, so nothing was written there";
        return quotedOutput(argument.text) +
            (argument.afterAction ? " came after the last export and comparison" : " came before no export or comparison") +
            ", so nothing was written there";
    }
    // A switch's line ends with the raw-export note when a raw export came after it.
    return "\"" + argument.text + "\"" +
        (argument.afterAction ? " came after the last decoded export (-d)" : " came before no decoded export (-d)") +
        ", so no export read it" + (argument.rawAfter ? "; the raw export (-r) reads no switches" : "");
}

}
