// The drawing order of --order back-to-front: the editor draws the polygons in list
// order with no depth test, so the order alone decides what covers what.
//
// The view is the editor's start camera turned by yaw and pitch: the eye 300 from
// the origin, looking at it, focal length 200. Each polygon is drawn alone by the
// editor's own rasterizer at that view, which gives exactly the pixels it paints,
// and its plane gives its depth along each pixel's ray (within its corners'
// depths). At every pixel the nearest polygon must be drawn after every polygon
// clearly behind it there, one requirement a pixel; polygons within a pixel's
// change of depth of each other (along an edge they share) tie. A polygon whose
// picture is smaller than a pixel paints the pixels its corners round to wherever
// its plane lies: it has no requirements and goes by its depth alone (so a model
// far smaller than the view comes out sorted by depth). Opposite
// requirements of a pair cancel. The order is then the farthest polygon first
// among those that nothing unplaced must precede; where the requirements run in a
// circle (polygons that pierce each other, or overlap in a ring) the polygon whose
// unmet requirements weigh least goes next. Last, single polygons move to the
// place where their unmet requirements weigh least, while any move helps. Before
// that, while the budget leaves room, pairs that require each other both ways
// (they pierce each other) are cut: one along the other's plane, the costliest
// pairs first, a few rounds. Equal
// inputs give equal orders. The shared camera and frame buffer are left as found.
#pragma once
#include <vector>

#include "zmdtool/mesh/model_import.h"

namespace zmdtool {

// The editor's start distance of the eye from the origin.
constexpr double START_VIEW_DISTANCE = 300.0;

// Reorders polygons for the view of yaw and pitch, degrees. Up to room more
// polygons may be made by cutting polygons that pierce each other along each
// other's planes (the same surface in more pieces, each in its polygon's colour).
void OrderForView(std::vector<ImportedPolygon>& polygons, double yawDegrees, double pitchDegrees, size_t room = 0);

}  // namespace zmdtool
