/*
 * Checks which problems the map check finds in a star map and its two result files, and in which
 * words it tells them. The tests build the three files as byte strings, Report turns them into a
 * MapReport, CheckMap looks for problems in it and Lines gives their texts. The cases cut, extend
 * or replace parts of one small map with a found and an unfound star, and rely on slots of 44
 * bytes and lines of 62 when they do so.
 */
#include "starmap/map_check.h"

#include <gtest/gtest.h>

#include "starmap/tests/map_fixture.h"

using starmap::CheckMap;
using starmap::CheckProblem;
using starmap::MapReport;
using starmap::ProblemLine;

using namespace map_fixture;

namespace {

// Keeps the order in which CheckMap returns the problems, so the tests fix that order too; an
// empty vector means that the files are in step.
std::vector<std::string> Lines(const MapReport& report) {
    std::vector<std::string> lines;
    for (const CheckProblem& p : CheckMap(report)) lines.push_back(ProblemLine(p));
    return lines;
}

// Alpha found at the star of sector (100000, -200000, 300000), Beta not found.
const Bytes kMap = StarMap({Record(Id(56784, -247947, 332520), "Alpha"), Record(8.5, "Gate", 'P'),
                            Record(Id(-50000, -50000, -50000), "Beta")});
// Only stars have slots and lines. The Gate record between the two has neither, so Beta is star 1,
// with its slot at byte 44 and its line at byte 62.
const Bytes kSlots = Slot(56784, -247947, 332520, "Alpha") + ZeroSlot();
const Bytes kLines = Line("Alpha,56784,-247947,332520") + Line("Beta");

TEST(MapCheck, FilesInStepHaveNoProblem) {
    EXPECT_EQ(Lines(Report(kMap, kSlots, kLines)), std::vector<std::string>{});
    // A map without stars and empty result files, as a run leaves them.
    EXPECT_EQ(Lines(Report(StarMap({Record(1.0, "Gate", 'P')}), "", "")), std::vector<std::string>{});
}

TEST(MapCheck, EveryKindOfProblemOneLineNamingTheStar) {
    const Bytes alpha_slot = kSlots.substr(0, 44), alpha_line = kLines.substr(0, 62);
    Bytes reserved = alpha_slot;
    // Byte 17 lies within the reserved bytes 16 to 19, so nothing else in the slot changes.
    reserved[17] = 1;
    Bytes no_star_name = ZeroSlot();
    // Byte 20 is the first of the name, so this slot is neither all zero, as a placeholder is, nor
    // named after a star of the map.
    no_star_name[20] = 'Q';
    struct Case {
        const char* what;
        Bytes map;
        // nullopt means that the file does not exist, while an empty string would be an existing
        // file of no bytes.
        std::optional<Bytes> slots, lines;
        std::vector<std::string> problems;
    };
    // A file that does not exist gives one problem, not one per star. A line is held against the
    // text its slot gives, so a slot and a line that both say Zeta,1,2,3 give only the slot's
    // problem. The position -50000,-50000,-50000 has the identifier (-0.5) * (-0.5) * (-0.5) =
    // -0.125, far from Alpha's.
    const Case cases[] = {
        {"no result files",
         kMap,
         std::nullopt,
         std::nullopt,
         {"STARMAP2.BIN does not exist", "STARMAP.TXT does not exist"}},
        {"result files short by a whole slot and line",
         kMap,
         alpha_slot,
         alpha_line,
         {"star 1 \"Beta\": no slot in STARMAP2.BIN", "star 1 \"Beta\": no line in STARMAP.TXT"}},
        {"partial last slot and line",
         kMap,
         alpha_slot + ZeroSlot().substr(0, 10),
         alpha_line + "Beta  ",
         {"star 1 \"Beta\": STARMAP2.BIN ends inside its slot (10 of 44 bytes)",
          "star 1 \"Beta\": STARMAP.TXT ends inside its line (6 of 62 bytes)"}},
        {"extra slots and lines",
         kMap,
         kSlots + ZeroSlot() + ZeroSlot() + "abc",
         kLines + Line("Zeta") + "x",
         {"STARMAP2.BIN holds 2 slots after the last star's (2 stars in STARMAP.BIN)",
          "STARMAP2.BIN ends in 3 bytes of a partial slot after the last star's",
          "STARMAP.TXT holds 1 line after the last star's (2 stars in STARMAP.BIN)",
          "STARMAP.TXT ends in 1 bytes of a partial line after the last star's"}},
        {"slot of another star, line as it was",
         kMap,
         Slot(1, 2, 3, "Zeta") + ZeroSlot(),
         Line("Zeta,1,2,3") + Line("Beta"),
         {"star 0 \"Alpha\": slot holds another star's name \"Zeta\""}},
        {"slot of another star, line of this star",
         kMap,
         Slot(1, 2, 3, "Zeta") + ZeroSlot(),
         kLines,
         {"star 0 \"Alpha\": slot holds another star's name \"Zeta\"",
          "star 0 \"Alpha\": line \"Alpha,56784,-247947,332520\" differs from \"Zeta,1,2,3\" that its slot gives"}},
        {"slot bytes of no star",
         kMap,
         no_star_name + ZeroSlot(),
         Line("Q,0,0,0") + Line("Beta"),
         {"star 0 \"Alpha\": slot holds neither its name nor a placeholder (name bytes \"Q\")"}},
        {"line of another position",
         kMap,
         kSlots,
         Line("Alpha,1,2,3") + Line("Beta"),
         {"star 0 \"Alpha\": line \"Alpha,1,2,3\" differs from \"Alpha,56784,-247947,332520\" that its slot gives"}},
        {"placeholder line beside a found slot",
         kMap,
         kSlots,
         Line("Alpha") + Line("Beta"),
         {"star 0 \"Alpha\": line \"Alpha\" differs from \"Alpha,56784,-247947,332520\" that its slot gives"}},
        {"found line beside a placeholder slot",
         kMap,
         kSlots,
         kLines.substr(0, 62) + Line("Beta,-50000,-50000,-50000"),
         {"star 1 \"Beta\": line \"Beta,-50000,-50000,-50000\" differs from \"Beta\" that its slot gives"}},
        {"line without CR LF",
         kMap,
         kSlots,
         alpha_line + "Beta" + Bytes(58, ' '),
         {"star 1 \"Beta\": line \"Beta\" differs from \"Beta\" that its slot gives"}},
        {"slot status and reserved bytes",
         kMap,
         Slot(56784, -247947, 332520, "Alpha", -1) + ZeroSlot(),
         kLines,
         {"star 0 \"Alpha\": slot holds its name with search status -1 (a found slot has 0)"}},
        {"reserved bytes",
         kMap,
         reserved + ZeroSlot(),
         kLines,
         {"star 0 \"Alpha\": slot's reserved bytes 16 to 19 are not zero"}},
        {"position outside the record's window",
         kMap,
         Slot(-50000, -50000, -50000, "Alpha") + ZeroSlot(),
         Line("Alpha,-50000,-50000,-50000") + Line("Beta"),
         {"star 0 \"Alpha\": position -50000,-50000,-50000 has identifier -0.125, outside the record's window "
          "around -4.68168955240896"}},
        {"line with control characters",
         kMap,
         kSlots,
         alpha_line + Line("Be\x01ta"),
         {"star 1 \"Beta\": line \"Be\\x01ta\" differs from \"Beta\" that its slot gives"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole lists are compared, so an extra, missing or reordered problem fails the case too.
        EXPECT_EQ(Lines(Report(c.map, c.slots, c.lines)), c.problems);
    }
}

TEST(MapCheck, LineWithoutSlotMayBeEitherOfTheStarsLines) {
    // The slot is missing: the line alone cannot be compared with it, only with
    // the lines the scanner writes for the star.
    EXPECT_EQ(Lines(Report(kMap, kSlots.substr(0, 44), kLines)),
              std::vector<std::string>{"star 1 \"Beta\": no slot in STARMAP2.BIN"});
    // Gamma is neither "Beta" nor "Beta" followed by a position, so a second problem joins that of
    // the missing slot.
    EXPECT_EQ(Lines(Report(kMap, kSlots.substr(0, 44), kLines.substr(0, 62) + Line("Gamma"))),
              (std::vector<std::string>{"star 1 \"Beta\": no slot in STARMAP2.BIN",
                                        "star 1 \"Beta\": line \"Gamma\" is neither its placeholder line nor a "
                                        "found-star line of its name"}));
}

}  // namespace
