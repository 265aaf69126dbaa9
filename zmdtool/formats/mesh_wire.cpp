#include "zmdtool/formats/mesh_wire.h"

#include <cstring>
#include <type_traits>

namespace zmdtool {

namespace {

// The first bytes of every message, so that stray output is never read as a mesh.
constexpr char MAGIC[8] = {'z', 'm', 'd', 'm', 'e', 's', 'h', '1'};

class Writer {
public:
    template <typename T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const char* p = reinterpret_cast<const char*>(&value);
        bytes_.append(p, sizeof value);
    }
    template <typename T>
    void PutArray(const std::vector<T>& values) {
        Put(static_cast<uint64_t>(values.size()));
        if (!values.empty()) bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
    void PutText(const std::string& text) {
        Put(static_cast<uint64_t>(text.size()));
        bytes_ += text;
    }
    void PutRaw(const char* p, size_t n) { bytes_.append(p, n); }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

class Reader {
public:
    Reader(const std::string& bytes, size_t start) : bytes_(bytes), at_(start) {}

    template <typename T>
    bool Get(T& value) {
        if (bytes_.size() - at_ < sizeof value) return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    template <typename T>
    bool GetArray(std::vector<T>& values) {
        uint64_t count = 0;
        if (!Get(count) || count > (bytes_.size() - at_) / sizeof(T)) return false;
        values.resize(static_cast<size_t>(count));
        if (count > 0) std::memcpy(values.data(), bytes_.data() + at_, static_cast<size_t>(count) * sizeof(T));
        at_ += static_cast<size_t>(count) * sizeof(T);
        return true;
    }
    bool GetText(std::string& text) {
        uint64_t size = 0;
        if (!Get(size) || size > bytes_.size() - at_) return false;
        text.assign(bytes_, at_, static_cast<size_t>(size));
        at_ += static_cast<size_t>(size);
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    const std::string& bytes_;
    size_t at_;
};

// A face colour as it travels: three doubles, the tie-breaking entry, the flag.
struct WireColour {
    double red;
    double green;
    double blue;
    int16_t preferred;
    uint8_t known;
    uint8_t unused[5];
};
static_assert(sizeof(WireColour) == 32);

}  // namespace

std::string EncodeReaderOutcome(const ReaderOutcome& outcome) {
    Writer w;
    w.PutRaw(MAGIC, sizeof MAGIC);
    w.Put(static_cast<uint8_t>(outcome.end));
    w.PutText(outcome.message);
    // Only a whole read carries its mesh; a failed one may have stopped halfway.
    const SourceMesh none;
    const SourceMesh& mesh = outcome.end == ReaderEnd::Read ? outcome.mesh : none;
    w.PutArray(mesh.positions);
    w.PutArray(mesh.faceStart);
    w.PutArray(mesh.corners);
    std::vector<WireColour> colours;
    colours.reserve(mesh.colours.size());
    for (const SourceColour& c : mesh.colours) {
        WireColour wire{};
        wire.red = c.red;
        wire.green = c.green;
        wire.blue = c.blue;
        wire.preferred = c.preferred;
        wire.known = c.known ? 1 : 0;
        colours.push_back(wire);
    }
    w.PutArray(colours);
    w.Put(static_cast<uint64_t>(mesh.warnings.size()));
    for (const std::string& warning : mesh.warnings) w.PutText(warning);
    w.Put(static_cast<uint8_t>(mesh.trianglesOnly ? 1 : 0));
    return std::move(w.Bytes());
}

bool DecodeReaderOutcome(const std::string& bytes, ReaderOutcome& outcome) {
    outcome = ReaderOutcome{};
    if (bytes.size() < sizeof MAGIC || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) return false;
    Reader r(bytes, sizeof MAGIC);
    uint8_t end = 0;
    if (!r.Get(end) || end > static_cast<uint8_t>(ReaderEnd::OutOfMemory)) return false;
    outcome.end = static_cast<ReaderEnd>(end);
    if (!r.GetText(outcome.message)) return false;
    SourceMesh& mesh = outcome.mesh;
    std::vector<WireColour> colours;
    uint64_t warnings = 0;
    if (!r.GetArray(mesh.positions) || !r.GetArray(mesh.faceStart) || !r.GetArray(mesh.corners) ||
        !r.GetArray(colours) || !r.Get(warnings)) {
        return false;
    }
    for (uint64_t i = 0; i < warnings; ++i) {
        std::string warning;
        if (!r.GetText(warning)) return false;
        mesh.warnings.push_back(std::move(warning));
    }
    uint8_t trianglesOnly = 0;
    if (!r.Get(trianglesOnly) || trianglesOnly > 1 || !r.AtEnd()) return false;
    mesh.trianglesOnly = trianglesOnly == 1;
    // The mesh holds together: whole vertices, one colour per face, faces in order
    // within the corners, corners naming vertices that exist.
    if (mesh.positions.size() % 3 != 0 || mesh.faceStart.empty() || mesh.faceStart.front() != 0 ||
        mesh.faceStart.back() != mesh.corners.size() || colours.size() != mesh.faceStart.size() - 1) {
        return false;
    }
    for (size_t f = 0; f + 1 < mesh.faceStart.size(); ++f) {
        if (mesh.faceStart[f] > mesh.faceStart[f + 1]) return false;
    }
    const size_t vertices = mesh.VertexCount();
    for (const uint32_t corner : mesh.corners) {
        if (corner >= vertices) return false;
    }
    mesh.colours.reserve(colours.size());
    for (const WireColour& wire : colours) {
        SourceColour c;
        c.red = wire.red;
        c.green = wire.green;
        c.blue = wire.blue;
        c.preferred = wire.preferred;
        c.known = wire.known != 0;
        mesh.colours.push_back(c);
    }
    return true;
}

}  // namespace zmdtool
