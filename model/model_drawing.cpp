/*
 * Sets the shared camera on a point, then moves it back along the view, and passes the model's
 * polygons to DrawPolygon, each as its own run of SLOTS_PER_POLYGON coordinates.
 */
#include "model/model_drawing.h"

#include "model/model.h"
#include "view3d/polygon.h"

using view3d::Vec3f;

void PlaceEye(const Vec3f& origin, float distance) {
    camera.cameraPosition = origin;
    MoveCameraAlongView(-distance);
}

void DrawModelPolygons(int selected) {
    const int polygons = PolygonsInStorage();
    for (int i = 0; i < polygons; ++i) {
        const int first = SLOTS_PER_POLYGON * i;
        const uint8_t fill = i == selected ? SELECTED_POLYGON_COLOUR : colour[i];
        DrawPolygon(&coordX[first], &coordY[first], &coordZ[first], vertexCount[i], fill);
    }
}
