// A star chart as one self-contained HTML page: the layout's data in the page,
// drawn into an SVG element by the page's own script, which pans (drag), zooms
// (wheel, + and -, 0 or a double click to reset) and shows the name and position
// of the star under the pointer. No outside file, font or script is needed. Pure.
#pragma once
#include <string>

#include "starmap/chart_layout.h"

namespace starmap {

std::string ChartHtml(const ChartLayout& layout);

// A page for a chart of more stars than the page can show one by one (a density
// chart): the chart as one picture, the PNG bytes given, embedded in the page.
std::string ChartPictureHtml(const ChartLayout& layout, const std::string& png);

}  // namespace starmap
