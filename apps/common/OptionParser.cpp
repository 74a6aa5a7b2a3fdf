/*
 * Matches each argument against the added options by prefix, then runs the option's action or
 * hands it the next argument as its value. A pending pointer carries a value option from its own
 * argument to the next one. On the two failures parse records the argument at fault, so the caller
 * can name it.
 */
#include "apps/common/OptionParser.h"

#include <stdexcept>
#include <utility>

namespace Apps::Common {

namespace {

// When text is shorter than prefix, the compare takes all of text and differs, so the result is
// false.
bool beginsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}

// An option with neither an action nor a value is the usage option, and parse tests for that pair.
void OptionParser::addUsage(const std::string &name) {
    options.push_back({name, nullptr, nullptr});
}

void OptionParser::addSwitch(const std::string &name, Switch act) {
    options.push_back({name, std::move(act), nullptr});
}

void OptionParser::addValue(const std::string &name, Value take) {
    options.push_back({name, nullptr, std::move(take)});
}

int OptionParser::parse(const std::vector<std::string> &arguments) {
    // Both are cleared first, so each parse leaves only its own failure's argument.
    unmatchedArgument.clear();
    valuelessArgument.clear();
    const Option *pending = nullptr;
    const std::string *pendingArgument = nullptr;
    for(const std::string &argument : arguments) {
        if(pending != nullptr) {
            pending->take(argument);
            pending = nullptr;
            continue;
        }
        // Options match by prefix in the order they were added: with "--id" added before "--idx",
        // "--idx" matches "--id", and an empty name matches every argument.
        const Option *option = match(argument);
        if(option == nullptr) {
            unmatchedArgument = argument;
            return UNKNOWN_OPTION;
        }
        if(!option->act && !option->take)
            return SHOW_USAGE;
        if(option->take) {
            pending = option;
            pendingArgument = &argument;
        } else {
            option->act();
        }
    }
    // A value option that is last would leave its setting at the default
    // without a word, as if it had not been given.
    if(pending != nullptr) {
        valuelessArgument = *pendingArgument;
        return MISSING_VALUE;
    }
    return PARSED;
}

std::optional<int> OptionParser::toInt(const std::string &text) {
    try {
        return std::stoi(text);
    } catch(const std::logic_error &) {
        return std::nullopt;
    }
}

const OptionParser::Option *OptionParser::match(const std::string &argument) const {
    for(const Option &option : options) {
        if(beginsWith(argument, option.name))
            return &option;
    }
    return nullptr;
}

}
