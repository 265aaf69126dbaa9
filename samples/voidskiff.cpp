#include "samples/voidskiff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/model.h"

using model::ClearModel;

namespace {

// Ship coordinates: a forward (toward the nose), b up, c to starboard.
struct P {
    double a, b, c;
};

P operator+(P p, P q) { return {p.a + q.a, p.b + q.b, p.c + q.c}; }
P operator-(P p, P q) { return {p.a - q.a, p.b - q.b, p.c - q.c}; }
P operator*(P p, double s) { return {p.a * s, p.b * s, p.c * s}; }
double Dot(P p, P q) { return p.a * q.a + p.b * q.b + p.c * q.c; }
P Cross(P p, P q) { return {p.b * q.c - p.c * q.b, p.c * q.a - p.a * q.c, p.a * q.b - p.b * q.a}; }
P Unit(P p) { return p * (1.0 / std::sqrt(Dot(p, p))); }

// Colour ramps of the palette: the first index of each.
constexpr int GREEN = 0, RED = 64, YELLOW = 128, BLUE = 192;

struct Face {
    std::vector<P> corners;  // 3 or 4, in world coordinates once placed
    int ramp;
    int brightness;  // added to the lit shade: darker or lighter parts of one ramp
    bool glows;      // drawn at full brightness, whatever the light
    P outward;       // a point inside the part: the face's normal points away from it
};

std::vector<Face> faces;

void Add(std::vector<P> corners, int ramp, P inside, int brightness = 0, bool glows = false) {
    faces.push_back({std::move(corners), ramp, brightness, glows, inside});
}

// A ring of n points around centre in the b-c plane, half-width w (along c) and
// half-height h (along b), starting at angle start degrees from starboard.
std::vector<P> Ring(P centre, double w, double h, int n, double start) {
    std::vector<P> ring;
    for (int k = 0; k < n; ++k) {
        const double angle = (start + 360.0 * k / n) * 3.14159265358979323846 / 180.0;
        ring.push_back(centre + P{0.0, h * std::sin(angle), w * std::cos(angle)});
    }
    return ring;
}

// Quads between two rings of the same size.
void Band(const std::vector<P>& back, const std::vector<P>& front, int ramp, P inside, int brightness = 0) {
    const size_t n = back.size();
    for (size_t k = 0; k < n; ++k)
        Add({back[k], back[(k + 1) % n], front[(k + 1) % n], front[k]}, ramp, inside, brightness);
}

// Closes a ring of 6 or 8 points with quads (two or three).
void Cap(const std::vector<P>& ring, int ramp, P inside, int brightness = 0, bool glows = false) {
    if (ring.size() == 6) {
        Add({ring[0], ring[1], ring[2], ring[3]}, ramp, inside, brightness, glows);
        Add({ring[3], ring[4], ring[5], ring[0]}, ramp, inside, brightness, glows);
    } else {
        Add({ring[0], ring[1], ring[2], ring[3]}, ramp, inside, brightness, glows);
        Add({ring[0], ring[3], ring[4], ring[7]}, ramp, inside, brightness, glows);
        Add({ring[4], ring[5], ring[6], ring[7]}, ramp, inside, brightness, glows);
    }
}

// A box between a quad and the same quad moved by depth: its four sides and both ends.
void Slab(const std::vector<P>& near, P depth, int ramp, int brightness = 0) {
    std::vector<P> far;
    for (const P& p : near) far.push_back(p + depth);
    P inside{0, 0, 0};
    for (const P& p : near) inside = inside + p * 0.125;
    for (const P& p : far) inside = inside + p * 0.125;
    Band(near, far, ramp, inside, brightness);
    Add(near, ramp, inside, brightness);
    Add(far, ramp, inside, brightness);
}

void Hull() {
    // Stations from the tail to the nose: position, half-width, half-height, lift.
    struct Station {
        double a, w, h, b;
    };
    const Station stations[] = {
        {-120, 20, 16, 0}, {-85, 28, 22, 0}, {-20, 32, 26, 0}, {55, 24, 20, -2}, {105, 13, 11, -5}};
    const P inside{0, 0, 0};
    std::vector<std::vector<P>> rings;
    for (const Station& s : stations) rings.push_back(Ring({s.a, s.b, 0}, s.w, s.h, 8, 22.5));
    for (size_t i = 0; i + 1 < rings.size(); ++i) Band(rings[i], rings[i + 1], BLUE, inside);
    const P nose{150, -7, 0};
    const std::vector<P>& last = rings.back();
    for (size_t k = 0; k < last.size(); ++k) Add({last[k], last[(k + 1) % last.size()], nose}, BLUE, inside, 4);
    Cap(rings.front(), BLUE, inside, -8);
}

void Canopy() {
    // A glass tent on the hull's flat top, between two of the hull's stations.
    const double top = 0.924 * 22.0;  // the top face lies at sin(67.5 degrees) of the height
    const P backLeft{20, top, -9}, backRight{20, top, 9}, frontLeft{78, top - 2, -7}, frontRight{78, top - 2, 7};
    const P ridgeBack{32, top + 12, 0}, ridgeFront{60, top + 9, 0};
    const P inside{45, top - 5, 0};
    Add({backLeft, ridgeBack, ridgeFront, frontLeft}, GREEN, inside);
    Add({backRight, frontRight, ridgeFront, ridgeBack}, GREEN, inside);
    Add({frontLeft, ridgeFront, frontRight}, GREEN, inside, 6);
    Add({backLeft, backRight, ridgeBack}, GREEN, inside, -6);
}

void Wings() {
    for (const double side : {-1.0, 1.0}) {
        // Root at the hull's side, swept back to the tip; thinner at the tip.
        const P rootFront{15, -4, side * 28}, rootBack{-75, -4, side * 28};
        const P tipFront{-55, -8, side * 130}, tipBack{-92, -8, side * 130};
        const P rootUp{0, 7, 0}, tipUp{0, 3, 0};
        const std::vector<P> bottom = {rootFront, tipFront, tipBack, rootBack};
        const std::vector<P> top = {rootFront + rootUp, tipFront + tipUp, tipBack + tipUp, rootBack + rootUp};
        const P inside = (rootFront + tipBack) * 0.5 + P{0, 2, 0};
        Band(bottom, top, RED, inside);
        Add(top, RED, inside);
        Add(bottom, RED, inside, -10);

        // A cannon along each wing tip.
        Slab({tipFront + P{30, 3, side * 2}, tipFront + P{30, 3, side * 8}, tipFront + P{30, -3, side * 8},
              tipFront + P{30, -3, side * 2}},
             {-75, 0, 0}, YELLOW, -6);
    }
}

void Engines() {
    for (const double side : {-1.0, 1.0}) {
        const P axis{0, -14, side * 62};
        const std::vector<P> front = Ring(axis + P{-30, 0, 0}, 11, 11, 6, 0);
        const std::vector<P> back = Ring(axis + P{-112, 0, 0}, 12, 12, 6, 0);
        const P inside = axis + P{-70, 0, 0};
        Band(back, front, BLUE, inside, -6);
        Cap(front, BLUE, inside, -12);
        Cap(back, YELLOW, inside, 0, true);
    }
}

void TailFin() {
    const double top = 0.924 * 16.0;
    const P baseFront{-70, top + 6, 0}, baseBack{-120, top, 0}, tipFront{-112, top + 48, 0}, tipBack{-132, top + 48, 0};
    Slab({baseFront + P{0, 0, -2}, tipFront + P{0, 0, -2}, tipBack + P{0, 0, -2}, baseBack + P{0, 0, -2}}, {0, 0, 4},
         RED, 4);
}

// Ship coordinates to the editor's world (X right, Y down, Z away from the
// starting eye), turned so the nose points right and toward the viewer and the
// top leans toward the viewer, and moved so the ship's middle sits at the origin.
P Place(P p) {
    const double yaw = -35.0 * 3.14159265358979323846 / 180.0;
    const double pitch = 22.0 * 3.14159265358979323846 / 180.0;
    // World before turning: x = a, y = -b, z = c.
    double x = p.a, y = -p.b, z = p.c;
    // About Y: the nose (+x) swings toward the viewer (-z).
    const double x1 = x * std::cos(yaw) - z * std::sin(yaw);
    const double z1 = x * std::sin(yaw) + z * std::cos(yaw);
    // About X: the top (-y) leans toward the viewer (-z).
    const double y2 = y * std::cos(pitch) - z1 * std::sin(pitch);
    const double z2 = y * std::sin(pitch) + z1 * std::cos(pitch);
    // Centred on the world origin, which the camera orbits.
    const double size = 0.85;
    return {std::round(x1 * size + 8.0), std::round(y2 * size + 10.0), std::round(z2 * size - 26.0)};
}

int Shade(const Face& face, const std::vector<P>& world) {
    if (face.glows) return 63 - 1;
    P normal = Unit(Cross(world[1] - world[0], world[2] - world[0]));
    P centre{0, 0, 0};
    for (const P& p : world) centre = centre + p * (1.0 / double(world.size()));
    if (Dot(normal, centre - face.outward) < 0) normal = normal * -1.0;
    const P light = Unit({-0.35, -0.75, -0.55});  // toward the light: left, up, in front
    const double lit = std::max(0.0, Dot(normal, light));
    const int shade = int(std::lround(14.0 + 44.0 * lit)) + face.brightness;
    return std::clamp(shade, 4, 61);
}

}  // namespace

void BuildVoidskiff() {
    faces.clear();
    Hull();
    Canopy();
    Wings();
    Engines();
    TailFin();

    struct Placed {
        std::vector<P> world;
        uint8_t colour;
        double distance;  // of the face's centre from the starting eye
    };
    std::vector<Placed> placed;
    const P eye{0, 0, -300};
    for (Face& face : faces) {
        std::vector<P> world;
        for (const P& p : face.corners) world.push_back(Place(p));
        face.outward = Place(face.outward);
        P centre{0, 0, 0};
        for (const P& p : world) centre = centre + p * (1.0 / double(world.size()));
        const P toEye = centre - eye;
        placed.push_back({world, uint8_t(face.ramp + Shade(face, world)), std::sqrt(Dot(toEye, toEye))});
    }
    // Farthest first: the editor draws the list in order, later over earlier.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& x, const Placed& y) { return x.distance > y.distance; });

    ClearModel();
    for (const Placed& face : placed) {
        const int i = polygonCount++;
        vertexCount[i] = uint8_t(face.world.size());
        colour[i] = face.colour;
        for (size_t k = 0; k < face.world.size(); ++k) {
            coordX[4 * i + int(k)] = float(face.world[k].a);
            coordY[4 * i + int(k)] = float(face.world[k].b);
            coordZ[4 * i + int(k)] = float(face.world[k].c);
        }
    }
}
