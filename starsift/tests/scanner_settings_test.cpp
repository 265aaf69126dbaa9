/*
 * Pins down how command-line strings become a scan box and a name filter, and how that filter is
 * applied to a fixed-width name field. The two number readers are tested alone first and then
 * through ReadSettings, which takes its arguments by position: x, y, z, three ranges, then the
 * words of the filter. Expected results are literal tables, so a change in 32-bit wrapping, in the
 * lower limit on ranges or in the handling of blanks fails on a particular row. The tests share no
 * state and can run in any order.
 */
#include "starsift/run/scanner_settings.h"

#include <gtest/gtest.h>

#include "starsift/tests/scan_fixture.h"

using starsift::NameField;
using starsift::NamePassesFilter;
using starsift::ReadLong;
using starsift::ReadRange;
using starsift::ReadSettings;
using starsift::RunSettings;

namespace {

// Overflow has to wrap, not saturate: 4294967297 is 2^32 + 1 and reads as 1. The twenty-digit row
// exceeds even 64 bits, so a wider accumulator must wrap as well.
TEST(ReadLong, ReadsAsAtolOnA32BitLong) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"3797120", 3797120},
        {"-925018", -925018},
        {"+42", 42},
        {" \t\n\v\f\r17", 17},  // leading white space is skipped
        {"12abc", 12},          // digits up to the first other character
        {"3.9", 3},
        {"1e5", 1},
        {"abc", 0},  // no digits
        {"", 0},
        {"-", 0},
        {"+-5", 0},  // one sign only
        {"- 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", INT32_MIN},  // overflow wraps modulo 2^32
        {"4294967296", 0},
        {"4294967297", 1},
        {"-2147483648", INT32_MIN},
        {"-4294967295", 1},
        {"99999999999999999999", 1661992959},  // (10^20 - 1) modulo 2^32
    };
    for (const Case& c : cases) EXPECT_EQ(ReadLong(c.text), c.value) << '"' << c.text << '"';
}

// Narrowing to 16 bits comes before the floor of ten. Raising first would leave 40000 alone and
// then narrow it to a negative range, while 65636 gives 65636 - 65536 = 100.
TEST(ReadRange, KeepsLowSixteenBitsAndRaisesToTen) {
    struct Case {
        const char* text;
        int16_t range;
    };
    const Case cases[] = {
        {"100", 100},   {"10", 10},      {"9", 10},        {"0", 10},     {"5", 10},
        {"-3", 10},     {"junk", 10},    {"32767", 32767}, {"32768", 10},  // reads as -32768
        {"40000", 10},                                                     // reads as -25536
        {"65536", 10},                                                     // reads as 0
        {"65546", 10},                                                     // reads as 10
        {"65636", 100}, {"-65436", 100},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadRange(c.text), c.range) << c.text;
}

// Exact comparison of the origins works because they come from 32-bit integers, which a double
// holds without rounding. Failures are reported at these lines, so callers set a SCOPED_TRACE to
// tell the blocks apart.
void ExpectBox(const ScanBox& box, double x, double y, double z, int16_t rx, int16_t ry, int16_t rz) {
    EXPECT_EQ(box.x_origin, x);
    EXPECT_EQ(box.y_origin, y);
    EXPECT_EQ(box.z_origin, z);
    EXPECT_EQ(box.x_range, rx);
    EXPECT_EQ(box.y_range, ry);
    EXPECT_EQ(box.z_range, rz);
}

TEST(ReadSettings, DefaultsAndEachArgumentInItsPlace) {
    using Args = std::vector<std::string>;
    {
        SCOPED_TRACE("no arguments: the defaults line of the usage text");
        const RunSettings s = ReadSettings({});
        ExpectBox(s.box, 3797120, -4352112, -925018, 100, 100, 100);
        EXPECT_EQ(s.filter, "");
        // Typing the defaults gives the default box only with a positive y, because the argument
        // is negated on the way in while the default is already the negated value.
        const RunSettings same = ReadSettings(Args{"3797120", "4352112", "-925018", "100", "100", "100"});
        ExpectBox(same.box, 3797120, -4352112, -925018, 100, 100, 100);
    }
    {
        SCOPED_TRACE("y is negated");
        ExpectBox(ReadSettings(Args{"0", "100000", "0", "10", "10", "10"}).box, 0, -100000, 0, 10, 10, 10);
        ExpectBox(ReadSettings(Args{"0", "-5"}).box, 0, 5, -925018, 100, 100, 100);
        // The negation is an integer one: the lowest long stays itself.
        ExpectBox(ReadSettings(Args{"0", "-2147483648"}).box, 0, -2147483648.0, -925018, 100, 100, 100);
        // 2147483648 first wraps to the lowest long, and negating that in 32 bits leaves it
        // unchanged. Negating as a double would give +2147483648 instead.
        ExpectBox(ReadSettings(Args{"0", "2147483648"}).box, 0, -2147483648.0, -925018, 100, 100, 100);
    }
    {
        SCOPED_TRACE("three arguments set the centre only");
        ExpectBox(ReadSettings(Args{"0", "0", "-925018"}).box, 0, 0, -925018, 100, 100, 100);
        // Each missing argument keeps its own default, so a lone x leaves y, z and the ranges as
        // they were.
        ExpectBox(ReadSettings(Args{"1"}).box, 1, -4352112, -925018, 100, 100, 100);
    }
    {
        SCOPED_TRACE("ranges");
        ExpectBox(ReadSettings(Args{"0", "0", "0", "0", "5", "-3"}).box, 0, 0, 0, 10, 10, 10);
        // Three different results, 10, 100 and 200, also show that the ranges reach their own
        // axes.
        ExpectBox(ReadSettings(Args{"0", "0", "0", "40000", "65636", "200"}).box, 0, 0, 0, 10, 100, 200);
    }
}

// The blank goes between arguments whatever they contain, with no trimming: two empty arguments
// give one blank, and "x " with " y" gives three in a row. The last row, 801 characters long,
// shows that the filter isn't cut to the width of a name.
TEST(ReadSettings, FilterJoinsTheRemainingArgumentsWithSingleBlanks) {
    struct Case {
        std::vector<std::string> tail;
        std::string filter;
    };
    const Case cases[] = {
        {{}, ""},
        {{"F"}, "F"},
        {{"Tarvelomindrassa"}, "Tarvelomindrassa"},
        {{"Vekel", "Prime"}, "Vekel Prime"},
        {{"a", "b", "c"}, "a b c"},
        {{""}, ""},
        {{"", ""}, " "},
        {{"x ", " y"}, "x   y"},
        {{std::string(500, 'Q'), std::string(300, 'r')}, std::string(500, 'Q') + " " + std::string(300, 'r')},
    };
    for (const Case& c : cases) {
        // Six arguments fill the position and range slots, so the tail starts at the seventh. With
        // fewer, its first words would be read as numbers.
        std::vector<std::string> args = {"0", "0", "0", "10", "10", "10"};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(ReadSettings(args).filter, c.filter);
    }
}

TEST(NamePassesFilter, CaseBlindPrefixOfTheNameText) {
    using scan_fixture::NameBytes;
    struct Case {
        std::string field;
        std::string filter;
        bool passes;
    };
    const Case cases[] = {
        {NameBytes("Fenra"), "F", true},
        {NameBytes("fenra"), "F", true},
        {NameBytes("fenra"), "f", true},
        {NameBytes("Fenra"), "fEN", true},
        {NameBytes("Alcor"), "F", false},
        {NameBytes("TARVELOMINDRASSA IV"), "Tarvelomindrassa", true},
        {NameBytes("tarvelomindrassa"), "TarveloMindrassa", true},
        {NameBytes("Tarvel"), "Tarvelomindrassa", false},  // longer than the name text
        {NameBytes("Vekel Prime"), "Vekel Prime", true},
        {NameBytes("Vekel Prime"), "Vekel  Prime", false},
        {NameBytes("Vekel"), "Vekel ", false},
        {NameBytes("a[b"), "A{B", false},      // only a..z change case
        {NameBytes("\xe4x"), "\xc4X", false},  // so bytes above 127 stay as they are
        {NameBytes("\xe4x"), "\xe4X", true},
        {NameBytes("ABC"), "ABC", true},
        // A name without NUL is all 24 bytes; one more filter byte never matches.
        {"NameWithoutAnyNulByteSXY", "namewithoutanynulbytesxy", true},
        {"NameWithoutAnyNulByteSXY", "namewithoutanynulbytesxyZ", false},
        {NameBytes("Fenra"), std::string(1000, 'F'), false},
    };
    for (const Case& c : cases) {
        NameField field{};
        // The copy below reads field.size() bytes from the string, so a shorter row must stop the
        // test before it reads past the end.
        ASSERT_EQ(c.field.size(), field.size());
        std::memcpy(field.data(), c.field.data(), field.size());
        // c_str() ends the printed name at its first NUL and keeps any padding out of the message.
        EXPECT_EQ(NamePassesFilter(field, c.filter), c.passes) << c.field.c_str() << " / " << c.filter;
    }
}

}  // namespace
