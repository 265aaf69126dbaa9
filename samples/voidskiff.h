// The bundled sample model: a voidskiff, the small ship of the game's pilots,
// built from parts (a lofted hull, canopy, swept wings, two engine nacelles with
// glowing nozzles, a tail fin, wing-tip cannons) into the editor's Model.
//
// It is turned so that the editor's starting camera sees it from the front left
// and a little above, and its polygons are listed back to front for that view, so
// that the editor's painter's drawing shows it right at once. Each face is shaded
// in its part's colour ramp by its angle to a light from the upper left front.
// Corners are whole world units, so the cursor reaches every one of them, and
// corners that parts share are exactly equal, so they move together when edited.
#pragma once

// Replaces the editor's model with the voidskiff.
void BuildVoidskiff();
