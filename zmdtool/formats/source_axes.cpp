#include "zmdtool/formats/source_axes.h"

#include "model/model.h"

namespace zmdtool {

namespace {

// The axis as a component index and a sign.
int Index(Axis a) { return static_cast<int>(a) / 2; }
bool Negative(Axis a) { return static_cast<int>(a) % 2 == 1; }

Axis Make(int index, bool negative) { return static_cast<Axis>(index * 2 + (negative ? 1 : 0)); }

// up x front, for two axes at right angles.
Axis Cross(Axis up, Axis front) {
    const int u = Index(up), f = Index(front);
    const int r = 3 - u - f;
    // e_u x e_f is +e_r when (u, f, r) is a cyclic order of (0, 1, 2).
    const bool cyclic = (u + 1) % 3 == f;
    return Make(r, cyclic == (Negative(up) != Negative(front)));
}

// One editor coordinate: the file's coordinate along axis, negated when asked.
double Along(const double p[3], Axis axis, bool negate) {
    const double v = p[Index(axis)];
    return Negative(axis) != negate ? -v : v;
}

}  // namespace

FileAxes AxesWithUp(Axis up) {
    switch (up) {
        case Axis::PlusZ: return {Axis::PlusZ, Axis::MinusY};
        case Axis::MinusZ: return {Axis::MinusZ, Axis::PlusY};
        case Axis::MinusY: return {Axis::MinusY, Axis::MinusZ};
        default: return GLTF_AXES;
    }
}

bool ParseUpAxis(const std::string& text, Axis& up) {
    if (text == "y") up = Axis::PlusY;
    else if (text == "-y") up = Axis::MinusY;
    else if (text == "z") up = Axis::PlusZ;
    else if (text == "-z") up = Axis::MinusZ;
    else return false;
    return true;
}

namespace {

// The file's coordinates along its own axes from the editor's: the inverse turn.
template <typename T>
void IntoFile(const FileAxes& axes, const T e[3], T out[3]) {
    const Axis right = Cross(axes.up, axes.front);
    out[Index(right)] = Negative(right) ? -e[0] : e[0];
    out[Index(axes.up)] = Negative(axes.up) ? e[1] : -e[1];
    out[Index(axes.front)] = Negative(axes.front) ? e[2] : -e[2];
}

}  // namespace

void TurnIntoEditorAxes(SourceMesh& mesh, const FileAxes& axes) {
    const Axis right = Cross(axes.up, axes.front);
    for (size_t v = 0; v < mesh.VertexCount(); ++v) {
        double* p = &mesh.positions[3 * v];
        const double in[3] = {p[0], p[1], p[2]};
        p[0] = Along(in, right, false);
        p[1] = Along(in, axes.up, true);
        p[2] = Along(in, axes.front, true);
    }
}

void TurnMeshAxes(SourceMesh& mesh, const FileAxes& from, const FileAxes& to) {
    TurnIntoEditorAxes(mesh, from);
    for (size_t v = 0; v < mesh.VertexCount(); ++v) {
        double* p = &mesh.positions[3 * v];
        const double e[3] = {p[0], p[1], p[2]};
        IntoFile(to, e, p);
    }
}

void TurnStoredModelIntoFileAxes(const FileAxes& axes) {
    for (int slot = 0; slot < SLOTS_PER_POLYGON * polygonCount; ++slot) {
        const float e[3] = {coordX[slot], coordY[slot], coordZ[slot]};
        float out[3] = {0.0f, 0.0f, 0.0f};
        IntoFile(axes, e, out);
        coordX[slot] = out[0];
        coordY[slot] = out[1];
        coordZ[slot] = out[2];
    }
}

}  // namespace zmdtool
