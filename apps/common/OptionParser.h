#ifndef APPS_COMMON_OPTION_PARSER_H
#define APPS_COMMON_OPTION_PARSER_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Apps::Common {

// A viewer's command line as a list of options. An argument matches an
// option when it begins with the option's text; the options are tried in
// the order they were added and the first match acts. An option that takes
// a value takes the next argument, whatever it looks like.
class OptionParser {
public:
    // Results of parse.
    static constexpr int PARSED = 1;
    static constexpr int SHOW_USAGE = 0;
    static constexpr int UNKNOWN_OPTION = -1;
    static constexpr int MISSING_VALUE = -2;

    using Switch = std::function<void()>;
    using Value = std::function<void(const std::string &value)>;

    // An option after which parse stops with SHOW_USAGE.
    void addUsage(const std::string &name);
    // An option that acts on its own.
    void addSwitch(const std::string &name, Switch act);
    // An option whose value is the next argument.
    void addValue(const std::string &name, Value take);

    // Acts on the arguments left to right. SHOW_USAGE at a usage option,
    // UNKNOWN_OPTION at an argument that matches no option, leaving the later
    // arguments alone; MISSING_VALUE when a value option is the last
    // argument, with no value after it.
    int parse(const std::vector<std::string> &arguments);

    // The argument at which the last parse gave UNKNOWN_OPTION; empty after
    // any other result.
    const std::string &unmatched() const { return unmatchedArgument; }
    // The value option, as the argument gave it, that the last parse found
    // without its value (MISSING_VALUE); empty after any other result.
    const std::string &valueless() const { return valuelessArgument; }

    // std::stoi in base 10: leading white space, a sign, the digits up to
    // the first other character ("800x600" gives 800). Nothing when the text
    // does not begin with a number or the number does not fit an int.
    static std::optional<int> toInt(const std::string &text);

private:
    struct Option {
        std::string name;
        Switch act;
        Value take;
    };

    // The first option that argument begins with; null when there is none.
    const Option *match(const std::string &argument) const;

    std::vector<Option> options;
    std::string unmatchedArgument;
    std::string valuelessArgument;
};

}

#endif // APPS_COMMON_OPTION_PARSER_H
