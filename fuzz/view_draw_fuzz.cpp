// The drawing routines on arbitrary arguments: a camera at any position and
// angles, then a sequence of polygons of any corner count and coordinates
// (infinities and NaNs included), texts at any position in any style, and
// rectangles of any size, into a frame of exactly 64000 bytes on the heap (so a
// write beyond it is caught). Besides the sanitizers, every polygon must leave
// the frame outside the view window exactly as it was.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "display/display.h"
#include "display/text.h"
#include "fuzz/fuzz_support.h"
#include "view3d/camera.h"
#include "view3d/polygon.h"

using display::FRAME_BYTES;
using display::SCREEN_WIDTH;

namespace {

bool SameBytes(const uint8_t* a, const uint8_t* b, int from, int to) {
    return std::memcmp(a + from, b + from, static_cast<size_t>(to - from)) == 0;
}

void CheckOutsideWindowKept(const uint8_t* before, const uint8_t* after) {
    const int top = ViewWindow.top * SCREEN_WIDTH, bottom = (ViewWindow.bottom + 1) * SCREEN_WIDTH;
    bool kept = SameBytes(before, after, 0, top) && SameBytes(before, after, bottom, FRAME_BYTES);
    for (int y = ViewWindow.top; y <= ViewWindow.bottom && kept; ++y) {
        const int row = y * SCREEN_WIDTH;
        kept = SameBytes(before, after, row, row + ViewWindow.left) &&
               SameBytes(before, after, row + ViewWindow.right + 1, row + SCREEN_WIDTH);
    }
    FUZZ_CHECK(kept, "a polygon changed a pixel outside the view window");
}

// A text of up to 63 bytes, NUL-terminated, as the drawing routines take it.
std::vector<char> TakeText(fuzzsupport::ByteReader& in) {
    const uint8_t length = in.Take<uint8_t>() & 63;
    std::vector<char> text(length + 1u, '\0');
    for (uint8_t i = 0; i < length; ++i) text[i] = in.Take<char>();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ByteReader in{data, size};
    const std::unique_ptr<uint8_t[]> frame(new uint8_t[FRAME_BYTES]);
    const std::unique_ptr<uint8_t[]> before(new uint8_t[FRAME_BYTES]);
    FrameBuffer = frame.get();
    InitRowOffsets();
    FillFrame(FrameBuffer, in.Take<uint8_t>());

    camera = Camera{};
    InitCameraConstants();
    camera.cameraPosition = {in.Take<float>(), in.Take<float>(), in.Take<float>()};
    camera.yaw = in.Take<float>();
    camera.pitch = in.Take<float>();
    camera.nearDistance = (in.Take<uint8_t>() & 1) ? in.Take<float>() : 1.0f;
    UpdateCameraTrig();

    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        switch (in.Take<uint8_t>() % 4) {
            case 0:
            case 1: {
                const uint16_t count = in.Take<uint8_t>() % 6;  // 3 and 4 draw; the others must not
                const uint8_t colour = in.Take<uint8_t>();
                float xs[4], ys[4], zs[4];
                for (int k = 0; k < 4; ++k) {
                    xs[k] = in.Take<float>();
                    ys[k] = in.Take<float>();
                    zs[k] = in.Take<float>();
                }
                std::memcpy(before.get(), FrameBuffer, FRAME_BYTES);
                DrawPolygon(xs, ys, zs, count, colour);
                CheckOutsideWindowKept(before.get(), FrameBuffer);
                if (count < 3 || count > 4)
                    FUZZ_CHECK(std::memcmp(before.get(), FrameBuffer, FRAME_BYTES) == 0,
                               "a polygon of other than 3 or 4 corners drew");
                break;
            }
            case 2: {
                const int32_t x = in.Take<int32_t>(), y = in.Take<int32_t>();
                const int16_t colour = in.Take<int16_t>(), style = in.Take<int16_t>() % 6;
                const std::vector<char> text = TakeText(in);
                if (in.Take<uint8_t>() & 1) {
                    DrawText(x, y, text.data(), colour, style);
                } else {
                    DrawSmallText(static_cast<int16_t>(x), static_cast<int16_t>(y), in.Take<int16_t>(), text.data(),
                                  colour);
                }
                break;
            }
            case 3: {
                int16_t v[7];
                for (int16_t& value : v) value = in.Take<int16_t>();
                FillRect(FrameBuffer, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
                break;
            }
        }
    }
    FrameBuffer = nullptr;
    return 0;
}
