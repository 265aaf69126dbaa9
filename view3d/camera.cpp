/*
 * Holds the one camera and projects world points to screen pixels through it. UpdateCameraTrig
 * caches the sines and cosines of the angles; MoveCameraAlongView and ProjectPoint read that
 * cache, so it must be called after an angle changes and before either of them.
 */
#include "view3d/camera.h"

#include <cmath>

#include "view3d/rounding.h"

using view3d::RoundToInt32;

Camera camera;

const view3d::ViewWindowEdges ViewWindow = {35, 285, 10, 190, 35.0f, 285.0f, 10.0f, 190.0f};

int32_t projectedX = 0;
int32_t projectedY = 0;

// At yaw and pitch 0 the cosine is 1, so both products equal the focal length.
void InitCameraConstants() {
    camera.focalCosYaw = camera.focalLength;
    camera.focalCosPitch = camera.focalLength;
}

void UpdateCameraTrig() {
    // Each focal product is formed from the unrounded sine or cosine and rounded
    // to float once.
    const double focal = camera.focalLength;
    double r = camera.yaw * DEG_TO_RAD;
    camera.focalCosYaw = static_cast<float>(focal * std::cos(r));
    camera.focalSinYaw = static_cast<float>(focal * std::sin(r));
    camera.cosYaw = static_cast<float>(std::cos(r));
    camera.sinYaw = static_cast<float>(std::sin(r));

    r = camera.pitch * DEG_TO_RAD;
    camera.focalCosPitch = static_cast<float>(focal * std::cos(r));
    camera.focalSinPitch = static_cast<float>(focal * std::sin(r));
    camera.cosPitch = static_cast<float>(std::cos(r));
    camera.sinPitch = static_cast<float>(std::sin(r));

    r = camera.roll * DEG_TO_RAD;
    camera.cosRoll = static_cast<float>(std::cos(r));
    camera.sinRoll = static_cast<float>(std::sin(r));
}

// Moves along the same axis ProjectPoint measures depth on, so a positive distance brings points
// ahead nearer by that amount.
void MoveCameraAlongView(float distance) {
    float along = distance * camera.sinYaw;
    camera.cameraPosition.x = camera.cameraPosition.x - along * camera.cosPitch;
    along = distance * camera.cosYaw;
    camera.cameraPosition.z = camera.cameraPosition.z + along * camera.cosPitch;
    camera.cameraPosition.y = camera.cameraPosition.y + distance * camera.sinPitch;
}

bool ProjectPoint(float x, float y, float z) {
    const float dx = x - camera.cameraPosition.x;
    const float dy = y - camera.cameraPosition.y;
    const float dz = z - camera.cameraPosition.z;
    float u = dx * camera.cosYaw + dz * camera.sinYaw;
    const float w = dz * camera.cosYaw - dx * camera.sinYaw;
    const float depth = w * camera.cosPitch + dy * camera.sinPitch;
    float v = dy * camera.cosPitch - w * camera.sinPitch;
    if (camera.roll != 0.0f) {
        const float rolledU = u * camera.cosRoll + v * camera.sinRoll;
        v = v * camera.cosRoll - u * camera.sinRoll;
        u = rolledU;
    }
    // Returns before the division and leaves projectedX and projectedY at their previous values.
    if (depth < camera.nearDistance) return false;

    // With focal length 200 and depth 400, s is 0.5, so u = 40 lands on column 180.
    const float s = camera.focalLength / depth;
    projectedX = RoundToInt32(s * u + SCREEN_CENTRE_X);
    projectedY = RoundToInt32(s * v + SCREEN_CENTRE_Y);
    // The edges themselves are outside: columns 36 to 284 pass. The projected values are already
    // updated even when this is false.
    return ViewWindow.left < projectedX && projectedX < ViewWindow.right && ViewWindow.top < projectedY &&
           projectedY < ViewWindow.bottom;
}
