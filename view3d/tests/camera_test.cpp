#include "view3d/camera.h"

#include <gtest/gtest.h>

namespace {

// The camera as the editor has it before its first frame: constants set, near
// distance 1.0, then turned and placed at distance 300 from the world origin.
void PlaceCamera(float yaw, float pitch, float distance = 300.0f) {
    camera = Camera{};
    InitCameraConstants();
    camera.nearDistance = 1.0f;
    camera.yaw = yaw;
    camera.pitch = pitch;
    if (yaw != 0.0f || pitch != 0.0f) UpdateCameraTrig();
    MoveCameraAlongView(-distance);
}

TEST(CameraConstants, InitSetsOnlyTheFocalCosines) {
    camera = Camera{};
    InitCameraConstants();
    EXPECT_EQ(camera.focalCosYaw, 200.0f);
    EXPECT_EQ(camera.focalCosPitch, 200.0f);
    EXPECT_EQ(camera.focalSinYaw, 0.0f);
    EXPECT_EQ(camera.focalSinPitch, 0.0f);
    EXPECT_EQ(camera.cosYaw, 1.0f);
    EXPECT_EQ(camera.sinYaw, 0.0f);
    EXPECT_EQ(camera.nearDistance, 100.0f);
}

TEST(CameraConstants, ZeroAnglesGiveTheInitialCache) {
    camera = Camera{};
    InitCameraConstants();
    const Camera before = camera;
    UpdateCameraTrig();
    EXPECT_EQ(camera.cosYaw, before.cosYaw);
    EXPECT_EQ(camera.sinYaw, before.sinYaw);
    EXPECT_EQ(camera.focalCosYaw, before.focalCosYaw);
    EXPECT_EQ(camera.focalSinYaw, before.focalSinYaw);
    EXPECT_EQ(camera.cosPitch, before.cosPitch);
    EXPECT_EQ(camera.sinPitch, before.sinPitch);
    EXPECT_EQ(camera.focalCosPitch, before.focalCosPitch);
    EXPECT_EQ(camera.focalSinPitch, before.focalSinPitch);
    EXPECT_EQ(camera.cosRoll, before.cosRoll);
    EXPECT_EQ(camera.sinRoll, before.sinRoll);
}

TEST(CameraTrig, AnglesAreNotWrappedButRepeatEveryTurn) {
    camera = Camera{};
    camera.yaw = 370.0f;
    camera.pitch = -350.0f;
    UpdateCameraTrig();
    const Camera turned = camera;
    EXPECT_EQ(turned.yaw, 370.0f);
    camera.yaw = 10.0f;
    camera.pitch = 10.0f;
    UpdateCameraTrig();
    EXPECT_NEAR(turned.cosYaw, camera.cosYaw, 1e-6);
    EXPECT_NEAR(turned.sinYaw, camera.sinYaw, 1e-6);
    EXPECT_NEAR(turned.focalSinYaw, camera.focalSinYaw, 1e-4);
    EXPECT_NEAR(turned.cosPitch, camera.cosPitch, 1e-6);
    EXPECT_NEAR(turned.sinPitch, camera.sinPitch, 1e-6);
    EXPECT_NEAR(camera.sinYaw, 0.17364818f, 1e-7);
    EXPECT_NEAR(camera.focalCosPitch, 196.96155f, 1e-4);
}

struct EyeCase {
    float yaw, pitch;
    float x, y, z;  // where backing off 300 from the origin puts the eye
};

TEST(CameraPlacement, BackingOffMovesAgainstTheViewingDirection) {
    const EyeCase cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, -300.0f},  {90.0f, 0.0f, 300.0f, 0.0f, 0.0f},  {0.0f, 90.0f, 0.0f, -300.0f, 0.0f},
        {180.0f, 0.0f, 0.0f, 0.0f, 300.0f}, {0.0f, -90.0f, 0.0f, 300.0f, 0.0f},
    };
    for (const EyeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        PlaceCamera(c.yaw, c.pitch);
        EXPECT_NEAR(camera.cameraPosition.x, c.x, 1e-3);
        EXPECT_NEAR(camera.cameraPosition.y, c.y, 1e-3);
        EXPECT_NEAR(camera.cameraPosition.z, c.z, 1e-3);
        // Whatever the angles, the orbited point lies on the optical axis.
        projectedX = projectedY = -1;
        EXPECT_TRUE(ProjectPoint(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(projectedX, 160);
        EXPECT_EQ(projectedY, 100);
    }
    PlaceCamera(0.0f, 0.0f);
    EXPECT_EQ(camera.cameraPosition.z, -300.0f);  // exact with zero angles
}

struct ProjectCase {
    float yaw, pitch, roll;
    float x, y, z;
    bool visible;
    int32_t column, row;
};

TEST(ProjectPoint, ColumnsRowsAndVisibility) {
    const ProjectCase cases[] = {
        // Fresh start: (X, Y, 0) lands at (160 + X * 2/3, 100 + Y * 2/3).
        {0, 0, 0, 0.0f, 0.0f, 0.0f, true, 160, 100},
        {0, 0, 0, 30.0f, 0.0f, 0.0f, true, 180, 100},
        {0, 0, 0, 0.0f, 30.0f, 0.0f, true, 160, 120},
        {0, 0, 0, -30.0f, -30.0f, 0.0f, true, 140, 80},
        // Turned a quarter about Y, world +Z is to the right of the screen.
        {90, 0, 0, 0.0f, 0.0f, 30.0f, true, 180, 100},
        {90, 0, 0, 0.0f, 30.0f, 0.0f, true, 160, 120},
        // Looking along +Y, world -Z is down the screen.
        {0, 90, 0, 0.0f, 0.0f, -30.0f, true, 160, 120},
        {0, 90, 0, 30.0f, 0.0f, 0.0f, true, 180, 100},
        // At depth 200 one world unit is one pixel. The window bounds are strict.
        {0, 0, 0, -125.0f, 0.0f, -100.0f, false, 35, 100},
        {0, 0, 0, -124.0f, 0.0f, -100.0f, true, 36, 100},
        {0, 0, 0, 125.0f, 0.0f, -100.0f, false, 285, 100},
        {0, 0, 0, 124.0f, 0.0f, -100.0f, true, 284, 100},
        {0, 0, 0, 0.0f, -90.0f, -100.0f, false, 160, 10},
        {0, 0, 0, 0.0f, -89.0f, -100.0f, true, 160, 11},
        {0, 0, 0, 0.0f, 90.0f, -100.0f, false, 160, 190},
        {0, 0, 0, 0.0f, 89.0f, -100.0f, true, 160, 189},
        {0, 0, 0, 500.0f, -500.0f, -100.0f, false, 660, -400},
        // Halves go to the even neighbour.
        {0, 0, 0, 12.5f, 0.0f, -100.0f, true, 172, 100},
        {0, 0, 0, 13.5f, 0.0f, -100.0f, true, 174, 100},
        {0, 0, 0, -12.5f, 0.5f, -100.0f, true, 148, 100},
        {0, 0, 0, 0.0f, 1.5f, -100.0f, true, 160, 102},
        // Depth exactly 1.0 is in front: one world unit is 200 pixels there.
        {0, 0, 0, 0.0f, 0.0f, -299.0f, true, 160, 100},
        {0, 0, 0, 0.1f, 0.25f, -299.0f, true, 180, 150},
        // A quarter roll turns the screen: a point to the right appears above.
        {0, 0, 90, 30.0f, 0.0f, -100.0f, true, 160, 70},
    };
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch << " roll " << c.roll << " point "
                                        << c.x << ", " << c.y << ", " << c.z);
        camera = Camera{};
        InitCameraConstants();
        camera.nearDistance = 1.0f;
        camera.yaw = c.yaw;
        camera.pitch = c.pitch;
        camera.roll = c.roll;
        UpdateCameraTrig();
        MoveCameraAlongView(-300.0f);
        projectedX = projectedY = -1;
        EXPECT_EQ(ProjectPoint(c.x, c.y, c.z), c.visible);
        EXPECT_EQ(projectedX, c.column);
        EXPECT_EQ(projectedY, c.row);
    }
}

TEST(ProjectPoint, BehindTheNearPlaneKeepsTheLastResult) {
    PlaceCamera(0.0f, 0.0f);
    ASSERT_TRUE(ProjectPoint(30.0f, 30.0f, 0.0f));
    ASSERT_EQ(projectedX, 180);
    ASSERT_EQ(projectedY, 120);
    const float behind[][3] = {
        {0.0f, 0.0f, -299.001f},  // depth 0.999
        {0.0f, 0.0f, -300.0f},    // at the eye
        {10.0f, 10.0f, -400.0f},  // behind the eye
    };
    for (const auto& p : behind) {
        EXPECT_FALSE(ProjectPoint(p[0], p[1], p[2]));
        EXPECT_EQ(projectedX, 180);
        EXPECT_EQ(projectedY, 120);
    }
    // A point outside the window still updates the results.
    EXPECT_FALSE(ProjectPoint(300.0f, 0.0f, 0.0f));
    EXPECT_EQ(projectedX, 360);
    EXPECT_EQ(projectedY, 100);
}

}  // namespace
