// Star charts drawn through Cairo: SVG and PNG files of a chart layout, and the
// widths of texts in the font they are drawn in.
#pragma once
#include <string>

#include "starmap/chart_layout.h"

namespace starmap {

// Colours of the chart, 0..255 each: the tests look for the dots by their colour.
struct ChartRgb {
    uint8_t r, g, b;
};
constexpr ChartRgb CHART_DOT_RGB{200, 0, 0};
constexpr ChartRgb CHART_BOX_RGB{40, 90, 200};

TextWidth CairoTextWidth();

// Writes the chart to path as SVG or PNG; false with `error` set when it failed
// (the file at path is then as it was).
// Frees what Cairo and fontconfig keep for the life of the process: called once
// at the end, when nothing drawn through Cairo is left.
void ReleaseChartFonts();

bool WriteCairoChart(const ChartLayout& layout, ChartFormat format, const std::string& path, std::string& error);

// The chart as PNG bytes in memory, for a page that shows it as a picture; false
// with `error` set.
bool CairoChartPng(const ChartLayout& layout, std::string& png, std::string& error);

}  // namespace starmap
