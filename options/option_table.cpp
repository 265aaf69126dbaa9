/*
 * Sorts a command line into options with their values, plain words and an option that answers
 * alone, by looking names up in the caller's table, and prints that table as help text or as a
 * list of names. ReadArguments may first scan the line for an answering option, then walks it in
 * order and stops at the first error. The results refer back to the table through names and the
 * answer pointer, so the table must outlive them. The number readers stand apart and write their
 * result only on success.
 */
#include "options/option_table.h"

#include <charconv>
#include <cmath>

namespace options {

namespace {

const Option* Named(std::span<const Option> table, std::string_view name) {
    for (const Option& option : table)
        if (option.name == name) return &option;
    return nullptr;
}

bool IsOptionWord(const std::string& arg, const Rules& rules) {
    // A lone "--" passes this test too, so callers must check for it first.
    if (rules.singleDash) return arg.size() > 1 && arg[0] == '-';
    return arg.size() > 2 && arg.compare(0, 2, "--") == 0;
}

// The part before '=' of "--name=value" when the rules allow that form.
std::string_view NameOf(const std::string& arg, const Rules& rules) {
    // The returned view points into arg and is valid only as long as arg is.
    const std::string_view all(arg);
    if (!rules.equalsForm) return all;
    const size_t equals = all.find('=');
    return equals == std::string_view::npos ? all : all.substr(0, equals);
}

// Skips one leading '+' of [begin, end); nullptr when a sign follows it.
const char* SkipPlus(const char* begin, const char* end) {
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '+' || *begin == '-')) return nullptr;
    }
    return begin;
}

}  // namespace

bool ReadArguments(std::span<const Option> table, std::span<const std::string> args, const Rules& rules, Arguments& out,
                   std::string& reason) {
    // Nothing from an earlier call remains; after a failure, out holds what was read before the
    // error.
    out = Arguments{};
    if (rules.answersScanFirst) {
        for (const std::string& arg : args) {
            if (arg == "--") break;
            // This pass does not tell values from options: in "--scale --help" the help answers,
            // whereas the loop below would take it as the value of --scale.
            const Option* option = IsOptionWord(arg, rules) ? Named(table, NameOf(arg, rules)) : nullptr;
            if (option != nullptr && option->answersAlone) {
                out.answer = option;
                return true;
            }
        }
    }
    bool ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first "--" is dropped; a later one is kept as a word.
        if (!ended && arg == "--") {
            ended = true;
            continue;
        }
        if (ended || !IsOptionWord(arg, rules)) {
            out.words.push_back(arg);
            continue;
        }
        const std::string_view name = NameOf(arg, rules);
        // Names are compared without their "=value" part, so "--scale 2 --scale=3" counts as a
        // repeat.
        if (rules.once) {
            for (const Found& earlier : out.options) {
                if (earlier.name == name) {
                    reason = std::string(name).append(" is given more than once");
                    return false;
                }
            }
        }
        const Option* option = Named(table, name);
        if (option == nullptr) {
            reason = std::string(rules.unknownText).append(name);
            return false;
        }
        if (option->answersAlone) {
            out.answer = option;
            return true;
        }
        Found found{option->id, option->name, {}};
        // The name is shorter than the argument only when NameOf cut it at '='. "--scale="
        // therefore has an inline value, an empty one.
        const bool inline_value = name.size() < arg.size();
        if (inline_value) {
            if (option->values != 1) {
                reason = option->values == 0 && rules.noValueTold ? std::string(name).append(" takes no value")
                                                                  : std::string(rules.unknownText).append(arg);
                return false;
            }
            found.values.push_back(arg.substr(name.size() + 1));
        } else {
            // Since i is below args.size(), this cannot wrap. For "--box" with five arguments
            // after it, 6 - 0 - 1 = 5 is less than 6 and fails.
            if (args.size() - i - 1 < option->values) {
                reason = option->missing.empty() ? std::string(option->name).append(" needs a value")
                                                 : std::string(option->missing);
                return false;
            }
            // Values are taken as they stand, even when they begin with "--"; advancing i keeps
            // the outer loop from reading them again.
            for (uint8_t k = 0; k < option->values; ++k) found.values.push_back(args[++i]);
        }
        out.options.push_back(std::move(found));
    }
    return true;
}

std::string OptionList(std::span<const Option> table, size_t column) {
    std::string text;
    for (const Option& option : table) {
        if (option.help.empty()) continue;
        std::string head(2, ' ');
        head.append(option.name);
        if (!option.valueName.empty()) head.append(1, ' ').append(option.valueName);
        // With column 16, "  --scale N" has 11 characters and gets 5 spaces; a head of 16 or more
        // gets one.
        head.append(head.size() < column ? column - head.size() : 1, ' ');
        text.append(head);
        // A help of several lines goes on under the first, at the same column.
        std::string_view help = option.help;
        for (size_t cut; (cut = help.find('\n')) != std::string_view::npos; help.remove_prefix(cut + 1))
            text.append(help.substr(0, cut + 1)).append(column, ' ');
        text.append(help).append(1, '\n');
    }
    return text;
}

std::vector<std::string> OptionNames(std::span<const Option> table) {
    std::vector<std::string> names;
    for (const Option& option : table) names.emplace_back(option.name);
    return names;
}

bool ReadWholeNumber(std::string_view text, int64_t low, int64_t high, int64_t& value, bool plusAllowed) {
    const char* end = text.data() + text.size();
    const char* begin = plusAllowed ? SkipPlus(text.data(), end) : text.data();
    if (begin == nullptr || begin == end) return false;
    // from_chars would accept a leading '-', so digits are checked first.
    for (const char* p = begin; p != end; ++p)
        if (*p < '0' || *p > '9') return false;
    int64_t read = 0;
    const auto result = std::from_chars(begin, end, read);
    // A number too big for int64_t sets ec, so it is refused even when high is the largest
    // int64_t.
    if (result.ec != std::errc() || result.ptr != end || read < low || read > high) return false;
    value = read;
    return true;
}

bool ReadFiniteNumber(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    // from_chars takes no leading '+', so it is skipped here; "+-1" must fail in SkipPlus, or it
    // would be read as -1.
    const char* begin = SkipPlus(text.data(), end);
    if (begin == nullptr || begin == end) return false;
    double read = 0.0;
    const auto result = std::from_chars(begin, end, read, std::chars_format::general);
    // The end check refuses "1,5", where reading stops at the comma, and isfinite refuses "inf"
    // and "nan", which from_chars accepts.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(read)) return false;
    value = read;
    return true;
}

}  // namespace options
