// One way for every program here to read its command line: a program describes
// its options in a table (name, how many values follow, the value's name and one
// line of help), and ReadArguments splits the arguments into the options found,
// with their values, and the other words, in order. The usage texts' option lists,
// the manual pages and the bash completion are made from or checked against the
// same tables (options/tests), so they cannot drift apart.
//
// The rules, the same for every program: an option begins with "--"; options may
// stand anywhere among the words; a lone "--" ends them, and every argument after
// it is a word; "-" and anything not beginning with "--" is a word (or, where the
// rules say so, anything but "-" that begins with "-" is an option). An option that
// takes values takes the next arguments ("--scale 3"), or, where the table allows
// it, "--name=value". A name the table does not hold is "unknown option --name";
// an option short of values is "--name needs a value" unless the table gives its
// own words for that. What a value must be (a number in a range, one of some
// names) is the program's to check, with the readers of numbers below.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace options {

struct Option {
    std::string_view name;       // "--scale"
    int32_t id;                  // the program's own number for it
    uint8_t values = 0;          // how many arguments follow it
    std::string_view valueName;  // "N", "FILE|-", "X Y Z RX RY RZ"; empty without values
    std::string_view help;       // the usage's option list ('\n' between lines); empty: not listed
    std::string_view missing;    // what a missing value is told as; empty: "--name needs a value"
    bool answersAlone = false;   // --help, --version: asked for alone, whatever else the line holds
};

struct Rules {
    bool equalsForm = false;       // "--name=value" is read too
    bool answersScanFirst = true;  // an option that answers alone wins over any error on the line
    bool singleDash = false;       // "-x" is an option too (only "-" alone is a word)
    bool once = false;             // an option given twice is "--name is given more than once"
    // What an unknown option is told as: this, then its name ("unknown option --x").
    std::string_view unknownText = "unknown option ";
    // "--flag=value" for an option without values: "--flag takes no value" when
    // set, else an unknown option.
    bool noValueTold = false;
};

struct Found {
    int32_t id;
    std::string_view name;
    std::vector<std::string> values;
};

struct Arguments {
    std::vector<Found> options;  // in the order given
    std::vector<std::string> words;
    const Option* answer = nullptr;  // the option that answers alone, when one was given
};

// Reads args (the program name excluded). False with the reason when an option is
// unknown or short of values.
bool ReadArguments(std::span<const Option> table, std::span<const std::string> args, const Rules& rules, Arguments& out,
                   std::string& reason);

// The options of the table as usage lines "  --scale N          help", the help
// starting at column `column` (or one space after a longer option), its further
// lines at that column too. A row named "--" documents the end of the options
// (ReadArguments knows it without the table).
std::string OptionList(std::span<const Option> table, size_t column);

// Every option name of the table, in its order: what completion offers.
std::vector<std::string> OptionNames(std::span<const Option> table);

// Reads all of text as a whole decimal number from low to high: digits only, with
// one leading '+' when plusAllowed. False for anything else (a sign, a space, a
// number past the range however many digits it has).
bool ReadWholeNumber(std::string_view text, int64_t low, int64_t high, int64_t& value, bool plusAllowed = false);

// Reads all of text as a finite decimal number (one leading '+' allowed, not "+-").
bool ReadFiniteNumber(std::string_view text, double& value);

}  // namespace options
