#include "zmdtool/formats/mesh_wire.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>

namespace zmdtool {

namespace {

// The first bytes of every message, so that stray output is never read as a mesh.
constexpr char MAGIC[8] = {'z', 'm', 'd', 'm', 'e', 's', 'h', '3'};

// Puts the message's bytes through a sink as it goes, gathered in a buffer of its
// own so that small fields are not sent one at a time; large arrays go to the sink
// straight from where they lie.
class Writer {
public:
    explicit Writer(const std::function<bool(const char*, size_t)>& sink) : sink_(sink) {}

    template <typename T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        PutRaw(reinterpret_cast<const char*>(&value), sizeof value);
    }
    template <typename T>
    void PutArray(const std::vector<T>& values) {
        Put(static_cast<uint64_t>(values.size()));
        if (!values.empty()) PutRaw(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
    void PutText(const std::string& text) {
        Put(static_cast<uint64_t>(text.size()));
        PutRaw(text.data(), text.size());
    }
    // Doubles that are floats exactly, as floats.
    void PutFloats(const std::vector<double>& values) {
        Put(static_cast<uint64_t>(values.size()));
        for (const double v : values) Put(static_cast<float>(v));
    }
    void PutRaw(const char* p, size_t n) {
        if (n > sizeof buffer_ - used_) {
            Flush();
            if (n >= sizeof buffer_) {
                good_ = good_ && sink_(p, n);
                return;
            }
        }
        std::memcpy(buffer_ + used_, p, n);
        used_ += n;
    }
    // False when the sink refused any of the bytes.
    bool Finish() {
        Flush();
        return good_;
    }

private:
    void Flush() {
        if (used_ > 0) good_ = good_ && sink_(buffer_, used_);
        used_ = 0;
    }

    const std::function<bool(const char*, size_t)>& sink_;
    char buffer_[1 << 16];
    size_t used_ = 0;
    bool good_ = true;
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
    // An array of floats, widened to the doubles it holds.
    bool GetFloats(std::vector<double>& values) {
        uint64_t count = 0;
        if (!Get(count) || count > (bytes_.size() - at_) / sizeof(float)) return false;
        values.resize(static_cast<size_t>(count));
        for (double& v : values) {
            float f;
            std::memcpy(&f, bytes_.data() + at_, sizeof f);
            at_ += sizeof f;
            v = f;
        }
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

// Faces in a row that name the same entry of the colour table, as they travel: a
// mesh of one material is one run.
struct WireRun {
    uint32_t entry;
    uint32_t faces;
};
static_assert(sizeof(WireRun) == 8);

WireColour ToWire(const SourceColour& c) {
    WireColour wire{};
    wire.red = c.red;
    wire.green = c.green;
    wire.blue = c.blue;
    wire.preferred = c.preferred;
    wire.known = c.known ? 1 : 0;
    return wire;
}

SourceColour FromWire(const WireColour& wire) {
    SourceColour c;
    c.red = wire.red;
    c.green = wire.green;
    c.blue = wire.blue;
    c.preferred = wire.preferred;
    c.known = wire.known != 0;
    return c;
}

// Positions travel as floats when every one of them is a float exactly, as those of
// the Open Asset Import Library are: half the bytes, the same doubles at the end.
constexpr uint8_t POSITIONS_FLOAT = 4;
constexpr uint8_t POSITIONS_DOUBLE = 8;

bool AllFloats(const std::vector<double>& values) {
    for (const double v : values) {
        if (!(std::fabs(v) <= FLT_MAX)) return false;
        if (std::bit_cast<uint64_t>(static_cast<double>(static_cast<float>(v))) != std::bit_cast<uint64_t>(v)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string EncodeReaderOutcome(const ReaderOutcome& outcome) {
    std::string bytes;
    WriteReaderOutcome(outcome, [&bytes](const char* p, size_t n) {
        bytes.append(p, n);
        return true;
    });
    return bytes;
}

bool WriteReaderOutcome(const ReaderOutcome& outcome, const std::function<bool(const char*, size_t)>& sink) {
    Writer w(sink);
    w.PutRaw(MAGIC, sizeof MAGIC);
    w.Put(static_cast<uint8_t>(outcome.end));
    w.PutText(outcome.message);
    // Only a whole read carries its mesh; a failed one may have stopped halfway.
    const SourceMesh none;
    const SourceMesh& mesh = outcome.end == ReaderEnd::Read ? outcome.mesh : none;
    if (AllFloats(mesh.positions)) {
        w.Put(POSITIONS_FLOAT);
        w.PutFloats(mesh.positions);
    } else {
        w.Put(POSITIONS_DOUBLE);
        w.PutArray(mesh.positions);
    }
    w.PutArray(mesh.faceStart);
    w.PutArray(mesh.corners);
    w.PutArray(mesh.readNumber);
    std::vector<WireColour> table;
    table.reserve(mesh.colourTable.size());
    for (const SourceColour& c : mesh.colourTable) table.push_back(ToWire(c));
    w.PutArray(table);
    std::vector<WireRun> runs;
    for (size_t f = 0; f < mesh.faceColour.size(); ++f) {
        if (f == 0 || mesh.faceColour[f] != runs.back().entry || runs.back().faces == UINT32_MAX)
            runs.push_back(WireRun{mesh.faceColour[f], 0});
        ++runs.back().faces;
    }
    w.PutArray(runs);
    w.Put(static_cast<uint64_t>(mesh.warnings.size()));
    for (const std::string& warning : mesh.warnings) w.PutText(warning);
    w.Put(static_cast<uint8_t>(mesh.trianglesOnly ? 1 : 0));
    return w.Finish();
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
    uint8_t precision = 0;
    if (!r.Get(precision)) return false;
    if (precision == POSITIONS_DOUBLE) {
        if (!r.GetArray(mesh.positions)) return false;
    } else if (precision != POSITIONS_FLOAT || !r.GetFloats(mesh.positions)) {
        return false;
    }
    std::vector<WireColour> table;
    std::vector<WireRun> runs;
    uint64_t warnings = 0;
    if (!r.GetArray(mesh.faceStart) || !r.GetArray(mesh.corners) || !r.GetArray(mesh.readNumber) ||
        !r.GetArray(table) || !r.GetArray(runs) || !r.Get(warnings)) {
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
        mesh.faceStart.back() != mesh.corners.size() ||
        (!mesh.readNumber.empty() && mesh.readNumber.size() != mesh.VertexCount())) {
        return false;
    }
    // Every face of three corners or more, as the readers make them: the import
    // takes three corners of every face.
    for (size_t f = 0; f + 1 < mesh.faceStart.size(); ++f) {
        if (mesh.faceStart[f] > mesh.faceStart[f + 1] || mesh.faceStart[f + 1] - mesh.faceStart[f] < 3) return false;
    }
    const size_t vertices = mesh.VertexCount();
    for (const uint32_t corner : mesh.corners) {
        if (corner >= vertices) return false;
    }
    // The runs cover the faces exactly, none of them empty, each naming an entry
    // of the table.
    const uint64_t faces = mesh.faceStart.size() - 1;
    uint64_t covered = 0;
    for (const WireRun& run : runs) {
        if (run.faces == 0 || run.faces > faces - covered || run.entry >= table.size()) return false;
        covered += run.faces;
    }
    if (covered != faces) return false;
    mesh.colourTable.reserve(table.size());
    for (const WireColour& c : table) mesh.colourTable.push_back(FromWire(c));
    mesh.faceColour.reserve(static_cast<size_t>(faces));
    for (const WireRun& run : runs) mesh.faceColour.insert(mesh.faceColour.end(), run.faces, run.entry);
    return true;
}

}  // namespace zmdtool
