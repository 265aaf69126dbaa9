// The one perspective camera of the 3D view, its cached trigonometry, the view
// window the view is clipped to, and the projection of world points.
#pragma once
#include <cstdint>

namespace view3d {

struct Vec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

}  // namespace view3d

constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr float SCREEN_CENTRE_X = 160.0f;
constexpr float SCREEN_CENTRE_Y = 100.0f;

// Default member values are the state at program start (all angles 0).
struct Camera {
    view3d::Vec3f cameraPosition;
    float yaw = 0.0f;    // degrees, about world Y
    float pitch = 0.0f;  // degrees, about the camera's horizontal axis, after yaw
    float roll = 0.0f;   // degrees, in the screen plane; the editor keeps it 0
    float focalLength = 200.0f;
    float nearDistance = 100.0f;  // the editor sets 1.0 at start-up

    float cosYaw = 1.0f, sinYaw = 0.0f;
    float focalCosYaw = 0.0f, focalSinYaw = 0.0f;  // focalCosYaw set by InitCameraConstants
    float cosPitch = 1.0f, sinPitch = 0.0f;
    float focalCosPitch = 0.0f, focalSinPitch = 0.0f;
    float cosRoll = 1.0f, sinRoll = 0.0f;
};

extern Camera camera;

namespace view3d {

// Edges of the screen rectangle the 3D view may cover, as integers and as floats.
struct ViewWindowEdges {
    int32_t left, right, top, bottom;
    float leftF, rightF, topF, bottomF;
};

}  // namespace view3d

extern const view3d::ViewWindowEdges ViewWindow;  // 35, 285, 10, 190

extern int32_t projectedX;  // screen column and row of the last point ProjectPoint
extern int32_t projectedY;  // found in front of the eye

void InitCameraConstants();
void UpdateCameraTrig();
void MoveCameraAlongView(float distance);
bool ProjectPoint(float x, float y, float z);
