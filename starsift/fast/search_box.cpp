/*
 * Converts a scan box into unsigned 32-bit origins and counts, the form in which the coordinate
 * arithmetic of AxisValue wraps instead of overflowing.
 */
#include "starsift/fast/search_box.h"

namespace starsift {

SearchBox MakeSearchBox(const ScanBox& box) {
    SearchBox b;
    b.x0 = uint32_t(BoxOrigin(box.x_origin, box.x_range));
    b.y0 = uint32_t(BoxOrigin(box.y_origin, box.y_range));
    b.z0 = uint32_t(BoxOrigin(box.z_origin, box.z_range));
    b.nx = uint16_t(box.x_range);
    b.ny = uint16_t(box.y_range);
    b.nz = uint16_t(box.z_range);
    return b;
}

}  // namespace starsift
