/*
 * Writes a plain-text report on the polygon model that the global arrays hold when it is called.
 * DescribeModel appends section after section to one string, and the Add functions it calls each
 * make their own pass over the polygons, so the arrays must be filled first and stay unchanged
 * meanwhile. Corner k of polygon i lies at slot SLOTS_PER_POLYGON * i + k, with k kept below
 * CornersOf(i). The path, file length and count field come from the facts argument instead, and
 * decide the closing verdict on the format.
 */
#include "files/terminal_text.h"
#include "zmdtool/formats/model_report.h"

#include <algorithm>
#include <charconv>
#include <tuple>
#include <cmath>
#include <vector>

#include "display/display.h"
#include "model/model.h"
#include "model/model_codec.h"

using display::RAMP_SHADES;
using model::CornersOf;

namespace zmdtool {

namespace {

void AddCornerHistogram(std::string& out) {
    int32_t counts[6] = {};
    // Five corners and more share the last bucket: a polygon of 7 adds to counts[5], printed as
    // "above 4".
    for (int i = 0; i < polygonCount; ++i) ++counts[std::min<int>(vertexCount[i], 5)];
    out += "corners:      0: " + std::to_string(counts[0]) + ", 1: " + std::to_string(counts[1]) +
           ", 2: " + std::to_string(counts[2]) + ", 3: " + std::to_string(counts[3]) +
           ", 4: " + std::to_string(counts[4]) + ", above 4: " + std::to_string(counts[5]) + "\n";
}

void AddBoundingBox(std::string& out) {
    // Infinities the wrong way round, so that the first finite corner replaces both ends on every
    // axis.
    float low[3] = {INFINITY, INFINITY, INFINITY};
    float high[3] = {-INFINITY, -INFINITY, -INFINITY};
    int32_t finite = 0;
    int32_t other = 0;
    for (int i = 0; i < polygonCount; ++i) {
        for (int k = 0; k < CornersOf(i); ++k) {
            const int slot = SLOTS_PER_POLYGON * i + k;
            const float p[3] = {coordX[slot], coordY[slot], coordZ[slot]};
            // One bad coordinate leaves out the whole corner: (1, nan, 900) must not stretch the
            // box to x 1 or z 900.
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
                ++other;
                continue;
            }
            ++finite;
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
        }
    }
    out += "bounding box: ";
    // Without a finite corner, low and high still hold their starting infinities, which are no box
    // to print.
    if (finite == 0) {
        out += "none, no corner with finite coordinates";
    } else {
        const char* axes[3] = {"x ", ", y ", ", z "};
        for (int a = 0; a < 3; ++a) out += axes[a] + FormatFloat(low[a]) + " .. " + FormatFloat(high[a]);
    }
    if (other > 0) out += " (" + Plural(other, "corner", "corners") + " with a coordinate that is not finite left out)";
    out += "\n";
}

void AddColours(std::string& out) {
    int32_t uses[256] = {};
    for (int i = 0; i < polygonCount; ++i) ++uses[colour[i]];
    static const char* const RAMPS[4] = {"green ", "red   ", "yellow", "blue  "};
    out += "colours:";
    bool any = false;
    for (int ramp = 0; ramp < 4; ++ramp) {
        std::string line;
        for (int shade = 0; shade < RAMP_SHADES; ++shade) {
            // The ramps lie one after another: shade 3 of the yellow ramp is colour 2 *
            // RAMP_SHADES + 3. The index stays inside uses only while 4 * RAMP_SHADES is at most
            // 256.
            const int32_t n = uses[ramp * RAMP_SHADES + shade];
            if (n == 0) continue;
            line += (line.empty() ? " shade " : ", shade ") + std::to_string(shade) + ": " + std::to_string(n);
        }
        if (line.empty()) continue;
        any = true;
        out += std::string("\n  ") + RAMPS[ramp] + line;
    }
    // Each ramp line begins with its own line break, so a single one closes the section.
    out += any ? "\n" : " none\n";
}

struct CornerAt {
    float x, y, z;
    int polygon, corner;
};

// Corners whose three coordinates compare equal: the corners the editor moves
// together. A NaN equals nothing; -0 equals 0.
void AddCoincidentCorners(std::string& out) {
    std::vector<CornerAt> corners;
    for (int i = 0; i < polygonCount; ++i) {
        for (int k = 0; k < CornersOf(i); ++k) {
            const int slot = SLOTS_PER_POLYGON * i + k;
            // A NaN would break the strict ordering std::sort requires. Infinities compare
            // normally and stay, so corners at the same infinite position do form a group.
            if (std::isnan(coordX[slot]) || std::isnan(coordY[slot]) || std::isnan(coordZ[slot])) continue;
            // Adding 0.0f turns -0 into +0, so that both sort together.
            corners.push_back({coordX[slot] + 0.0f, coordY[slot] + 0.0f, coordZ[slot] + 0.0f, i, k});
        }
    }
    // Position decides first, which brings equal corners side by side; polygon and corner then
    // settle ties, so each group lists its corners in model order although std::sort is not
    // stable.
    auto key = [](const CornerAt& c) { return std::tuple(c.x, c.y, c.z, c.polygon, c.corner); };
    std::sort(corners.begin(), corners.end(), [&](const CornerAt& a, const CornerAt& b) { return key(a) < key(b); });

    // Gathered apart from out, because the heading with both totals comes before the groups and
    // the totals are known only after the loop.
    std::string lines;
    int32_t groups = 0;
    int32_t shared = 0;
    for (size_t start = 0; start < corners.size();) {
        size_t end = start + 1;
        // Sorted order makes one forward scan enough. Three equal corners followed by a different
        // one give start 0 and end 3: one group, three shared corners, and the next scan starts at
        // 3.
        while (end < corners.size() && corners[end].x == corners[start].x && corners[end].y == corners[start].y &&
               corners[end].z == corners[start].z) {
            ++end;
        }
        if (end - start > 1) {
            ++groups;
            shared += static_cast<int32_t>(end - start);
            lines += "  (" + FormatFloat(corners[start].x) + ", " + FormatFloat(corners[start].y) + ", " +
                     FormatFloat(corners[start].z) + "):";
            for (size_t c = start; c < end; ++c) {
                lines += " " + std::to_string(corners[c].polygon) + "." + std::to_string(corners[c].corner);
            }
            lines += "\n";
        }
        start = end;
    }
    out += "coincident corners: ";
    if (groups == 0) {
        out += "none\n";
        return;
    }
    out += Plural(groups, "position", "positions") + " shared by " + Plural(shared, "corner", "corners") +
           " (polygon.corner)\n" + lines;
}

// " 2 5..9 12": runs of three or more numbers shortened to their ends.
std::string IndexList(const std::vector<int>& indices) {
    std::string text;
    // Expects ascending numbers, as AddNotes collects them. For 5 6 7 8 9 12 the first run has end
    // - i = 5 and becomes "5..9", then 12 stands alone; a pair such as 5 6 is written out in full.
    for (size_t i = 0; i < indices.size();) {
        size_t end = i + 1;
        while (end < indices.size() && indices[end] == indices[end - 1] + 1) ++end;
        if (end - i >= 3) {
            text += " " + std::to_string(indices[i]) + ".." + std::to_string(indices[end - 1]);
        } else {
            for (size_t k = i; k < end; ++k) text += " " + std::to_string(indices[k]);
        }
        i = end;
    }
    return text;
}

void AddNotes(std::string& out) {
    std::vector<int> undrawn;
    std::vector<int> outline;
    std::vector<int> nonFinite;
    for (int i = 0; i < polygonCount; ++i) {
        if (vertexCount[i] != 3 && vertexCount[i] != 4) undrawn.push_back(i);
        if (colour[i] == 255) outline.push_back(i);
        for (int k = 0; k < CornersOf(i); ++k) {
            const int slot = SLOTS_PER_POLYGON * i + k;
            if (!std::isfinite(coordX[slot]) || !std::isfinite(coordY[slot]) || !std::isfinite(coordZ[slot])) {
                nonFinite.push_back(i);
                // One bad corner is enough; going on would list the same polygon several times and
                // break up the runs in IndexList.
                break;
            }
        }
    }
    if (!undrawn.empty()) out += "not drawn (corner count other than 3 or 4):" + IndexList(undrawn) + "\n";
    if (!outline.empty()) {
        out += "colour 255, the outline marker (later polygons stop their fill at it):" + IndexList(outline) + "\n";
    }
    if (!nonFinite.empty()) out += "coordinates that are not finite:" + IndexList(nonFinite) + "\n";
}

}  // namespace

std::string Plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string FormatFloat(float value) {
    // Handled first so that a NaN has one spelling, whatever its sign or payload bits.
    if (std::isnan(value)) return "nan";
    char text[32];
    // Without a precision argument, to_chars picks the shortest text that reads back to the same
    // float. It writes no terminating zero, hence the string built from the two ends.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string DescribeDepartures(const ModelFileFacts& facts) {
    const std::string departure = model::ModelDeparture(facts.check);
    // No line break is added to an empty text, since DescribeModel takes empty to mean that the
    // file follows the format.
    return departure.empty() ? departure : departure + "\n";
}

std::string DescribeModel(const ModelFileFacts& facts) {
    std::string out = "file:         " + safetext::TerminalText(facts.path) + ", " +
                      Plural(facts.check.fileLength, "byte", "bytes") + "\n";
    out += "polygons:     " + std::to_string(polygonCount);
    // The announced count means something only when the field is present. A field of 12 with 10
    // polygons stored gives "10 loaded (the count field holds 12)".
    if (facts.check.countPresent && facts.check.announcedCount != polygonCount) {
        out += " loaded (the count field holds " + std::to_string(facts.check.announcedCount) + ")";
    }
    out += "\n";
    AddCornerHistogram(out);
    AddBoundingBox(out);
    AddColours(out);
    AddCoincidentCorners(out);
    AddNotes(out);
    const std::string departures = DescribeDepartures(facts);
    if (departures.empty()) {
        out += "format:       as it should be, " + std::to_string(model::LayoutFor(size_t(polygonCount)).fileBytes) +
               " bytes for " + Plural(polygonCount, "polygon", "polygons") + "\n";
    } else {
        out += "departs from the format:\n";
        size_t start = 0;
        // Indents each line of the text. This relies on the line break DescribeDepartures puts at
        // the end: without it find would return npos, end + 1 would wrap to 0 and the loop would
        // never finish.
        while (start < departures.size()) {
            const size_t end = departures.find('\n', start);
            out += "  " + departures.substr(start, end - start + 1);
            start = end + 1;
        }
    }
    return out;
}

}  // namespace zmdtool
