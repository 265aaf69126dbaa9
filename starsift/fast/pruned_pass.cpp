// The pruned search. Per column (X, Z) and star only the rows CandidateRows leaves
// are evaluated, exactly; eight columns of one X are bounded at once. Columns whose
// pz interval holds 0 or wraps around 2^32 have no bound and are evaluated whole
// with the sector kernel, for all stars at once.
#include <algorithm>

#include "starsift/fast/column_bound.h"
#include "starsift/fast/id_filter.h"
#include "starsift/fast/lane_hits.h"
#include "starsift/fast/pass_plans.h"

namespace starsift {

namespace {

constexpr uint32_t SCALAR_ROWS_MAX = 16;  // longer candidate ranges go through the kernel
constexpr uint64_t CHUNK_COLUMN_STARS = 1u << 15;
constexpr uint64_t CHUNKS_WANTED = 64;

// Cuts the box into chunks of whole X values. The visit order runs through Z fastest, then Y, then
// X, while a column spans all of Y, so a chunk of only some columns of one X would not cover a
// contiguous range of orders. The constructor prepares what depends on Z or the star alone;
// RunChunk keeps its working data in locals, since several threads call it at once.
class PrunedPass : public PassPlan {
public:
    explicit PrunedPass(const PassInputs& in) : in_(in) {
        const SearchBox& b = in_.box;
        // Rounded up to full blocks, 13 Z giving 16 entries, so that the pointers RunChunk takes
        // at each k0 have eight entries behind them even in the last block.
        const uint32_t padded = (b.nz + KERNEL_LANES - 1) / KERNEL_LANES * KERNEL_LANES;
        whole_.assign(padded, 0);
        inv_low_.assign(padded, 0.0);
        inv_high_.assign(padded, 0.0);
        for (uint32_t k = 0; k < b.nz; ++k) {
            const int32_t Z = AxisValue(b.z0, k);
            whole_[k] = WholeColumnZ(Z);
            if (whole_[k]) continue;
            // Reciprocals of the two ends of the column's pz interval. A column with 0 at either
            // end was skipped above, so neither division is by zero.
            inv_low_[k] = 1.0 / (double(Z) - HALF_SECTOR);
            inv_high_[k] = 1.0 / (double(Z) + (OFFSET_MASK - HALF_SECTOR));
        }
        for (uint32_t k0 = 0; k0 < b.nz; k0 += KERNEL_LANES) {
            uint32_t lanes = 0;
            for (uint32_t l = 0; l < uint32_t(KERNEL_LANES) && k0 + l < b.nz; ++l)
                if (!whole_[k0 + l]) lanes |= 1u << l;
            // Lanes past nz and lanes evaluated whole stay clear: five Z of which the second is
            // whole give binary 11101.
            bounded_lanes_.push_back(lanes);
        }
        // Looked up by star number, so sized for the whole batch although only the stars of this
        // pass are filled in.
        bounds_.resize(in_.windows->size());
        for (int32_t s : in_.stars) bounds_[s] = BoundsOf((*in_.windows)[s]);
        index_ = BuildWindowIndex(*in_.windows, in_.stars, true);
        // With nx 600, nz 100 and 10 stars, 32768 / 1000 allows 32 X per chunk, capped at 600 / 64
        // = 9, which makes 67 chunks. Counting an empty star list as one keeps the divisor from
        // becoming zero.
        const uint64_t per_x = uint64_t(b.nz) * std::max<size_t>(in_.stars.size(), 1);
        x_per_chunk_ =
            uint32_t(std::clamp<uint64_t>(CHUNK_COLUMN_STARS / per_x, 1, std::max<uint32_t>(b.nx / CHUNKS_WANTED, 1)));
        chunks_ = (b.nx + x_per_chunk_ - 1) / x_per_chunk_;
    }

    uint64_t ChunkCount() const override { return chunks_; }

    uint64_t ChunkStart(uint64_t c) const override {
        const SearchBox& b = in_.box;
        // The cap matters after a shorter last chunk: with 9 X per chunk and nx 600, chunk 67
        // would start at X 603, and the total would exceed the box.
        return std::min<uint64_t>(c * x_per_chunk_, b.nx) * b.ny * b.nz;
    }

    // The work grows with each star, so a list of any length pays: RunPass leaves out stars that
    // are settled or already matched before this chunk.
    bool WantsStarList(size_t) const override { return true; }

    void RunChunk(uint64_t c, const std::vector<int32_t>* listed, std::vector<ChunkMatch>& matches) const override {
        const SearchBox& b = in_.box;
        const std::vector<int32_t>& stars = listed != nullptr ? *listed : in_.stars;
        // A list can be empty when the unsettled stars all have matches in earlier chunks.
        if (stars.empty()) return;
        WindowIndex few;
        const WindowIndex& index = IndexForStars(index_, in_.stars.size(), *in_.windows, stars, few);
        const IdFilter filter = FilterOf(index);
        LaneTarget whole{&b, in_.windows.get(), &index, -1, &matches, in_.isa};
        std::vector<ProductBounds> q;
        // Packed in the order of the star list, so that lanes[n] below answers for stars[n].
        for (int32_t s : stars) q.push_back(bounds_[s]);
        std::vector<uint8_t> lanes(stars.size());

        ColumnBlock block;
        block.y0 = AxisValue(b.y0, 0);
        block.rows = b.ny;
        const uint32_t i_end = uint32_t(std::min<uint64_t>(b.nx, (c + 1) * x_per_chunk_));
        for (uint32_t i = uint32_t(c * x_per_chunk_); i < i_end; ++i) {
            const int32_t X = AxisValue(b.x0, i);
            block.X = X;
            for (uint32_t k0 = 0; k0 < b.nz; k0 += KERNEL_LANES) {
                block.Z0 = AxisValue(b.z0, k0);
                block.inv_low = &inv_low_[k0];
                block.inv_high = &inv_high_[k0];
                block.lanes = bounded_lanes_[k0 / KERNEL_LANES];
                // Whole columns go first and bounded ones follow star by star, so matches do not
                // come in visit order; FinishChunk takes the minimum per star.
                for (uint32_t l = 0; l < uint32_t(KERNEL_LANES) && k0 + l < b.nz; ++l)
                    if (whole_[k0 + l])
                        ScanColumn(whole, filter, i, k0 + l, MakePlacementColumn(X, AxisValue(b.z0, k0 + l)), 0, b.ny);
                BoundColumnBlock(in_.isa, block, q.data(), int32_t(q.size()), lanes.data());
                for (size_t n = 0; n < stars.size(); ++n)
                    for (uint32_t l = 0; lanes[n] != 0 && l < uint32_t(KERNEL_LANES); ++l)
                        if (lanes[n] >> l & 1u) SearchColumn(i, k0 + l, stars[n], matches);
            }
        }
    }

    double EstimatedNanoseconds() const override { return PrunedPassNanoseconds(in_.box, in_.stars.size()); }

private:
    // The candidate rows of one column for one star, in ascending order, up to the
    // first match: later rows of the column cannot come first.
    void SearchColumn(uint32_t i, uint32_t k, int32_t s, std::vector<ChunkMatch>& matches) const {
        const SearchBox& b = in_.box;
        const PlacementColumn col = MakePlacementColumn(AxisValue(b.x0, i), AxisValue(b.z0, k));
        // The py of row 0, wrapped modulo 2^32 as in the placement itself.
        const int32_t base = int32_t(uint32_t(AxisValue(b.y0, 0)) + uint32_t(col.py_offset));
        const RowRanges rows = CandidateRows(bounds_[s], 1.0 / double(col.px), inv_low_[k], inv_high_[k], base, b.ny);
        const MatchWindow& w = (*in_.windows)[s];
        for (int32_t r = 0; r < rows.count; ++r) {
            // 16 rows are still walked one by one; 17 go to the kernel as two full steps and one
            // step with a single lane.
            if (rows.end[r] - rows.begin[r] > SCALAR_ROWS_MAX) {
                // The filter keeps pointers into f, so f has to live until ScanColumn returns.
                const FloatWindow f = FloatWindowOf(w);
                IdFilter one;
                one.direct_count = 1;
                one.direct_low = &f.low;
                one.direct_high = &f.high;
                LaneTarget target{&b, in_.windows.get(), nullptr, s, &matches, in_.isa};
                const size_t before = matches.size();
                ScanColumn(target, one, i, k, col, rows.begin[r], rows.end[r]);
                // The kernel may have appended several rows of this range; the merge keeps the
                // lowest, and later ranges hold only higher rows.
                if (matches.size() > before) return;
                continue;
            }
            for (uint32_t j = rows.begin[r]; j < rows.end[r]; ++j) {
                StarPosition p;
                if (!PlaceInColumn(col, AxisValue(b.y0, j), p)) continue;
                if (InWindow(w, StarIdentifier(p.px, p.py, p.pz))) {
                    matches.push_back({s, VisitOrder(b, i, j, k)});
                    return;
                }
            }
        }
    }

    // Holds a share of the windows, so the raw pointers given to LaneTarget stay valid for a
    // helper still in a chunk after RunPass has returned.
    PassInputs in_;
    std::vector<uint8_t> whole_;  // per Z: evaluate the column whole
    std::vector<double> inv_low_, inv_high_;
    std::vector<uint32_t> bounded_lanes_;  // per block of eight Z: lanes with a bound
    std::vector<ProductBounds> bounds_;
    WindowIndex index_;
    uint32_t x_per_chunk_ = 1;
    uint64_t chunks_ = 0;
};

}  // namespace

bool WholeColumnZ(int32_t Z) {
    // Taken in 64 bits because either end can leave the int32_t range. The interval is Z - 50000
    // to Z + 81071, so it holds 0 for Z from -81071 to 50000; Z = 50001 starts at 1 and has a
    // bound.
    const int64_t lo = int64_t(Z) - HALF_SECTOR, hi = int64_t(Z) + (OFFSET_MASK - HALF_SECTOR);
    return lo < INT32_MIN || hi > INT32_MAX || (lo <= 0 && hi >= 0);
}

// Whole columns count in both terms. With nx 100, ny 10, nz 20, two whole Z and one star compared
// directly, 2000 columns at 7 ns and 2000 sectors at 0.5 ns make 15000 ns, which WorkersFor keeps
// on one thread.
double PrunedPassNanoseconds(const SearchBox& box, size_t star_count) {
    uint64_t whole = 0;
    for (uint32_t k = 0; k < box.nz; ++k) whole += WholeColumnZ(AxisValue(box.z0, k)) ? 1 : 0;
    const double columns = double(box.nx) * box.nz;
    return columns * (PRUNED_NS_PER_COLUMN + PRUNED_NS_PER_STAR_COLUMN * double(star_count)) +
           double(whole) * box.nx * box.ny * ScanNanosecondsPerSector(star_count);
}

std::unique_ptr<PassPlan> MakePrunedPass(const PassInputs& inputs) { return std::make_unique<PrunedPass>(inputs); }

}  // namespace starsift
