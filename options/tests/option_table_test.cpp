/*
 * Runs the argument reader, the help list and the number readers on small inputs and compares
 * results and error texts word for word. The argument and list tests share one table, so changing
 * a row can change the expectations of several tests. ReadLine gathers the outcome, the reason and
 * the arguments of one call, and each test varies only the line and the rules.
 */
#include "options/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum Id { HELP, VERSION, SCALE, FLAG, BOX, FORMAT };

// The rows cover options with no value, one value and six. --format has no text of its own for a
// missing value, so the default wording is used, and no help, so it is left out of the list. The
// help of --flag has two lines to test the indent.
const options::Option TABLE[] = {
    {"--help", HELP, 0, "", "show this text", "", true},
    {"--version", VERSION, 0, "", "show the version", "", true},
    {"--scale", SCALE, 1, "N", "window scale", "--scale needs a whole number from 1 to 16", false},
    {"--flag", FLAG, 0, "", "a switch\nof two lines", "", false},
    {"--box", BOX, 6, "X Y Z RX RY RZ", "a box", "--box needs six values: X Y Z RX RY RZ", false},
    {"--format", FORMAT, 1, "text|csv", "", "", false},
};

struct Read {
    bool ok;
    std::string reason;
    options::Arguments arguments;
};

// The default rules look for an answering option first and do not read "--name=value". The result
// may outlive args, because values and words are copied and the names point into TABLE.
Read ReadLine(const std::vector<std::string>& args, options::Rules rules = {}) {
    Read r;
    r.ok = options::ReadArguments(TABLE, args, rules, r.arguments, r.reason);
    return r;
}

TEST(ReadArguments, OptionsStandAnywhereAndADoubleDashEndsThem) {
    // The second --scale comes after "--", so it is a word and takes no value; "b" is a word for
    // the same reason.
    const Read r = ReadLine({"a", "--scale", "3", "-", "--flag", "--", "--scale", "b"});
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_EQ(r.arguments.options.size(), 2u);
    EXPECT_EQ(r.arguments.options[0].id, SCALE);
    EXPECT_EQ(r.arguments.options[0].values, std::vector<std::string>{"3"});
    EXPECT_EQ(r.arguments.options[1].id, FLAG);
    EXPECT_EQ(r.arguments.words, (std::vector<std::string>{"a", "-", "--scale", "b"}));
    EXPECT_EQ(r.arguments.answer, nullptr);
}

TEST(ReadArguments, TakesAsManyValuesAsTheTableSays) {
    const Read r = ReadLine({"--box", "1", "2", "3", "4", "5", "6", "w"});
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_EQ(r.arguments.options.size(), 1u);
    EXPECT_EQ(r.arguments.options[0].values, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(r.arguments.words, std::vector<std::string>{"w"});
}

TEST(ReadArguments, BadLinesAreToldInTheTablesWords) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // --box gets five of its six values. In the last row the '=' is not split off, so the whole
    // argument is looked up as a name and not found.
    const Case cases[] = {
        {{"--nope"}, "unknown option --nope"},
        {{"--scale"}, "--scale needs a whole number from 1 to 16"},
        {{"--box", "1", "2", "3", "4", "5"}, "--box needs six values: X Y Z RX RY RZ"},
        {{"--format"}, "--format needs a value"},
        {{"--scale=3"}, "unknown option --scale=3"},  // without the = form
    };
    for (const Case& c : cases) {
        const Read r = ReadLine(c.args);
        EXPECT_FALSE(r.ok) << c.reason;
        EXPECT_EQ(r.reason, c.reason);
    }
}

TEST(ReadArguments, TheEqualsFormWhereTheRulesAllowIt) {
    // The braces fill Rules by position: equalsForm first, then answersScanFirst. Reordering those
    // fields would change what this tests.
    const Read r = ReadLine({"--scale=7", "--format=csv"}, options::Rules{true, true});
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_EQ(r.arguments.options.size(), 2u);
    EXPECT_EQ(r.arguments.options[0].values, std::vector<std::string>{"7"});
    EXPECT_EQ(r.arguments.options[1].values, std::vector<std::string>{"csv"});
    // noValueTold is off here, so the reason names the whole argument as unknown.
    const Read flag = ReadLine({"--flag=1"}, options::Rules{true, true});
    EXPECT_FALSE(flag.ok);
    EXPECT_EQ(flag.reason, "unknown option --flag=1");
}

TEST(ReadArguments, HelpAnswersAloneBeforeOrAfterErrorsAsTheRulesSay) {
    // The first pass finds --help before --nope is ever looked up.
    const Read first = ReadLine({"--nope", "--help"});
    ASSERT_TRUE(first.ok);
    ASSERT_NE(first.arguments.answer, nullptr);
    EXPECT_EQ(first.arguments.answer->id, HELP);
    // Without that pass the line is read in order, and --nope fails before --help is reached.
    const Read inOrder = ReadLine({"--nope", "--help"}, options::Rules{false, false});
    EXPECT_FALSE(inOrder.ok);
    // Both passes stop looking for options at "--", so --help is only a word here.
    const Read afterEnd = ReadLine({"--", "--help"});
    ASSERT_TRUE(afterEnd.ok);
    EXPECT_EQ(afterEnd.arguments.answer, nullptr);
    EXPECT_EQ(afterEnd.arguments.words, std::vector<std::string>{"--help"});
}

TEST(ReadArguments, OnceOnlyAndTheProgramsOwnWordsForUnknownOptions) {
    options::Rules rules;
    rules.equalsForm = true;
    rules.once = true;
    rules.noValueTold = true;
    rules.unknownText = "import has no option ";
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // "--nope=1" is told without its value, because the name is cut at '=' before the lookup.
    // "--flag=1" is found in the table and fails only for having a value.
    const Case cases[] = {
        {{"--scale", "2", "--scale=3"}, "--scale is given more than once"},
        {{"--nope=1"}, "import has no option --nope"},
        {{"--flag=1"}, "--flag takes no value"},
        {{"--flag", "--flag"}, "--flag is given more than once"},
    };
    for (const Case& c : cases) {
        const Read r = ReadLine(c.args, rules);
        EXPECT_FALSE(r.ok) << c.reason;
        EXPECT_EQ(r.reason, c.reason);
    }
}

TEST(ReadArguments, SingleDashOptionsWhereTheRulesSaySo) {
    options::Rules rules;
    rules.singleDash = true;
    // "--" still ends the options although it begins with a dash, so the "-x" after it is a word.
    const Read r = ReadLine({"-", "--flag", "--", "-x"}, rules);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.arguments.words, (std::vector<std::string>{"-", "-x"}));
    const Read bad = ReadLine({"-x"}, rules);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.reason, "unknown option -x");
    EXPECT_TRUE(ReadLine({"-x"}).ok);  // a word where the rules do not say so
}

TEST(OptionList, ListsTheHelpLinesInAColumn) {
    // "  --help" has 8 characters and gets 8 spaces to reach column 16. The --box head has 22,
    // already past the column, so one space follows it.
    EXPECT_EQ(options::OptionList(TABLE, 16),
              "  --help        show this text\n"
              "  --version     show the version\n"
              "  --scale N     window scale\n"
              "  --flag        a switch\n"
              "                of two lines\n"
              "  --box X Y Z RX RY RZ a box\n");
}

TEST(ReadNumbers, WholeAndFiniteNumbers) {
    struct Whole {
        const char* text;
        bool plus;
        bool ok;
        int64_t value;
    };
    // Each text is read with the range 1 to 16, so "0" and "17" fall just outside it. Leading
    // zeros do no harm, and the twenty nines do not fit in int64_t.
    const Whole wholes[] = {
        {"3", false, true, 3},  {"16", false, true, 16},  {"17", false, false, 0},
        {"0", false, false, 0}, {"-1", false, false, 0},  {"+3", false, false, 0},
        {"+3", true, true, 3},  {"++3", true, false, 0},  {"3 ", false, false, 0},
        {"", false, false, 0},  {"0003", false, true, 3}, {"99999999999999999999", false, false, 0},
    };
    for (const Whole& w : wholes) {
        int64_t value = 0;
        EXPECT_EQ(options::ReadWholeNumber(w.text, 1, 16, value, w.plus), w.ok) << w.text;
        // The value is compared only on success, as a failed read leaves it untouched.
        if (w.ok) {
            EXPECT_EQ(value, w.value) << w.text;
        }
    }
    struct Finite {
        const char* text;
        bool ok;
        double value;
    };
    // "1e999" is beyond the range of a double, while "1e3" shows that exponents are read.
    const Finite finites[] = {{"1.5", true, 1.5}, {"+2", true, 2.0},  {"-0.25", true, -0.25}, {"+-1", false, 0},
                              {"inf", false, 0},  {"nan", false, 0},  {"1e999", false, 0},    {"1,5", false, 0},
                              {"", false, 0},     {"1e3", true, 1000}};
    for (const Finite& f : finites) {
        double value = 0;
        EXPECT_EQ(options::ReadFiniteNumber(f.text, value), f.ok) << f.text;
        if (f.ok) {
            EXPECT_EQ(value, f.value) << f.text;
        }
    }
}

}  // namespace
