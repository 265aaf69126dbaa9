/*
 * Evaluates every sector of a box with the kernel, cutting each X into blocks of rows and each
 * block into groups of eight Z. The constructor fixes the rows per chunk and the window index,
 * which RunChunk then only reads. ChunkStart and RunChunk must split a chunk number the same way,
 * or RunPass would settle stars against a wrong frontier.
 */
#include <algorithm>

#include "starsift/fast/id_filter.h"
#include "starsift/fast/lane_hits.h"
#include "starsift/fast/pass_plans.h"

namespace starsift {

namespace {

constexpr uint64_t CHUNK_SECTORS_MIN = 1u << 14;
constexpr uint64_t CHUNK_SECTORS_MAX = 1u << 18;
constexpr uint64_t CHUNKS_WANTED = 64;
constexpr uint32_t ROWS_PER_CHUNK_MIN = 16;  // kernel steps per row block

class ScanPass : public PassPlan {
public:
    explicit ScanPass(const PassInputs& in) : in_(in) {
        const SearchBox& b = in_.box;
        index_ = BuildWindowIndex(*in_.windows, in_.stars, true);
        // With nx 50, ny 100 and nz 2000, 10000000 / 64 = 156250 sectors give 78 rows, so each X
        // has two blocks, of 78 and 22 rows.
        const uint64_t target = std::clamp(SectorCount(b) / CHUNKS_WANTED, CHUNK_SECTORS_MIN, CHUNK_SECTORS_MAX);
        rows_ = uint32_t(std::min<uint64_t>(std::max<uint64_t>(target / b.nz, ROWS_PER_CHUNK_MIN), b.ny));
        blocks_per_x_ = (b.ny + rows_ - 1) / rows_;
    }

    uint64_t ChunkCount() const override { return uint64_t(in_.box.nx) * blocks_per_x_; }

    uint64_t ChunkStart(uint64_t c) const override {
        if (c >= ChunkCount()) return SectorCount(in_.box);
        // In that box chunk 3 is X 1 from row 78, so it starts at (100 + 78) * 2000 = 356000.
        const uint64_t i = c / blocks_per_x_, j = (c % blocks_per_x_) * rows_;
        return (i * in_.box.ny + j) * in_.box.nz;
    }

    void RunChunk(uint64_t c, const std::vector<int32_t>* listed, std::vector<ChunkMatch>& matches) const override {
        const SearchBox& b = in_.box;
        const uint32_t i = uint32_t(c / blocks_per_x_);
        const uint32_t j0 = uint32_t(c % blocks_per_x_) * rows_;
        const uint32_t j1 = std::min(b.ny, j0 + rows_);
        // Few stars left: compare their windows directly instead of the keys of all.
        const std::vector<int32_t>& stars = listed != nullptr ? *listed : in_.stars;
        WindowIndex few;
        const WindowIndex& index = IndexForStars(index_, in_.stars.size(), *in_.windows, stars, few);
        const IdFilter filter = FilterOf(index);
        LaneTarget target{&b, in_.windows.get(), &index, -1, &matches, in_.isa};
        for (uint32_t k0 = 0; k0 < b.nz; k0 += KERNEL_LANES) ScanRowBlock(target, filter, i, j0, j1, k0);
    }

    // Above this limit the estimated cost per sector no longer depends on the number of stars, so
    // a shorter list would gain nothing.
    bool WantsStarList(size_t left) const override { return left <= size_t(DIRECT_WINDOWS_MAX); }

    double EstimatedNanoseconds() const override { return ScanPassNanoseconds(in_.box, in_.stars.size()); }

private:
    PassInputs in_;
    WindowIndex index_;
    uint32_t rows_ = 1;
    uint32_t blocks_per_x_ = 1;
};

}  // namespace

double ScanNanosecondsPerSector(size_t star_count) {
    if (star_count > size_t(DIRECT_WINDOWS_MAX)) return SCAN_NS_PER_SECTOR_KEYED;
    // Five stars compared directly cost 0.5 + 4 * 0.2 = 1.3 ns. The test for zero keeps the
    // unsigned subtraction from wrapping.
    return SCAN_NS_PER_SECTOR + SCAN_NS_PER_EXTRA_WINDOW * double(star_count > 0 ? star_count - 1 : 0);
}

double ScanPassNanoseconds(const SearchBox& box, size_t star_count) {
    return double(SectorCount(box)) * ScanNanosecondsPerSector(star_count);
}

std::unique_ptr<PassPlan> MakeScanPass(const PassInputs& inputs) { return std::make_unique<ScanPass>(inputs); }

}  // namespace starsift
