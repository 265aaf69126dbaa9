// Fitting polygons to a budget: the most polygons the model may hold.
//
// The polygons are cut into triangles and their corners welded where they lie at
// the same point with the same colour. When merging alone fits (below), nothing is
// simplified. Otherwise meshoptimizer's simplifier reduces the triangles, keeping
// the shape, its borders and the seams between colours; when it stops above the
// target, its coarse ("sloppy") simplifier takes the rest. Then pairs of triangles
// of one colour that share an edge in opposite directions and form a flat convex
// quadrilateral are merged into one polygon, the flattest pairs first. The target
// is searched so that the merged polygons use as much of the budget as they can.
#pragma once
#include <cstdint>
#include <vector>

#include "zmdtool/mesh/model_import.h"

struct BudgetResult {
    bool fits = false;
    int32_t trianglesIn = 0;
    int32_t trianglesOut = 0;
    bool coarse = false;
    double error = 0.0;  // relative to the extent of the model
    int32_t mergedQuadrilaterals = 0;
};

// Replaces polygons by at most budget polygons; false (polygons untouched) when no
// simplification gets there.
BudgetResult FitToBudget(std::vector<ImportedPolygon>* polygons, int32_t budget);

// Merges the triangles of polygons (quadrilaterals stay) in pairs that form flat
// convex quadrilaterals; gives the number of pairs merged.
int32_t MergeFlatQuadrilaterals(std::vector<ImportedPolygon>* polygons);
