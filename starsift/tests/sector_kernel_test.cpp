#include "starsift/sector_kernel.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "starsift/placement_column.h"
#include "starsift/sector_search.h"

namespace {

struct Seen {
    int32_t step;
    uint32_t lanes;
    std::vector<double> ids;
};

void Collect(void* context, int32_t step, uint32_t lanes, const double* ids) {
    static_cast<std::vector<Seen>*>(context)->push_back({step, lanes, std::vector<double>(ids, ids + KERNEL_LANES)});
}

std::vector<KernelIsa> Isas() {
    std::vector<KernelIsa> isas{KernelIsa::Portable};
    if (BestKernelIsa() == KernelIsa::Avx2) isas.push_back(KernelIsa::Avx2);
    return isas;
}

// With a filter that passes everything, every step reaches the sink and every
// lane's identifier must equal the literal placement's, sector by sector, for
// columns anywhere in the 32-bit space and py steps of 1 or 8 sectors.
TEST(SectorKernel, IdentifiersEqualTheLiteralPlacement) {
    const double low = -std::numeric_limits<double>::infinity(), high = std::numeric_limits<double>::infinity();
    IdFilter all;
    all.direct_count = 1;
    all.direct_low = &low;
    all.direct_high = &high;
    std::mt19937 rng(7);
    for (int32_t py_rows : {1, KERNEL_LANES}) {
        for (int32_t round = 0; round < 40; ++round) {
            LaneBlock block;
            int32_t X[KERNEL_LANES], Y[KERNEL_LANES], Z[KERNEL_LANES];
            for (int32_t l = 0; l < KERNEL_LANES; ++l) {
                // Coordinates near 0, near the wrap and anywhere between.
                const uint32_t spread = round % 3 == 0 ? 3000000u : 0xFFFFFFFFu;
                X[l] = int32_t(rng() % spread - spread / 2);
                Z[l] = int32_t(rng() % spread - spread / 2);
                Y[l] = int32_t(rng());
                const PlacementColumn c = MakePlacementColumn(X[l], Z[l]);
                block.py[l] = int32_t(uint32_t(Y[l]) + uint32_t(c.py_offset));
                block.m2[l] = c.m2;
                block.pz_offset[l] = c.pz_offset;
                block.px_scaled[l] = double(c.px) * ID_SCALE;
            }
            block.lanes = 0xFFu;
            block.py_step = py_rows * SECTOR_SIZE;
            block.steps = 37;
            for (KernelIsa isa : Isas()) {
                std::vector<Seen> seen;
                ScanLaneBlock(isa, block, all, Collect, &seen);
                ASSERT_EQ(seen.size(), 37u);
                for (int32_t t = 0; t < 37; ++t) {
                    EXPECT_EQ(seen[t].step, t);
                    EXPECT_EQ(seen[t].lanes, 0xFFu);
                    for (int32_t l = 0; l < KERNEL_LANES; ++l) {
                        const int32_t y = int32_t(uint32_t(Y[l]) + uint32_t(t) * uint32_t(block.py_step));
                        StarPosition p;
                        if (!PlaceStar(X[l], y, Z[l], p)) continue;
                        EXPECT_EQ(seen[t].ids[l], StarIdentifier(p.px, p.py, p.pz))
                            << "isa " << int(isa) << " sector " << X[l] << " " << y << " " << Z[l];
                    }
                }
            }
        }
    }
}

// Lanes outside block.lanes never reach the sink, and steps whose lanes all fail
// the filter are skipped.
TEST(SectorKernel, MasksLanesAndSkipsRejectedSteps) {
    LaneBlock block;
    const PlacementColumn c = MakePlacementColumn(100000, 300000);
    for (int32_t l = 0; l < KERNEL_LANES; ++l) {
        block.py[l] = int32_t(uint32_t(-200000 + l * SECTOR_SIZE) + uint32_t(c.py_offset));
        block.m2[l] = c.m2;
        block.pz_offset[l] = c.pz_offset;
        block.px_scaled[l] = double(c.px) * ID_SCALE;
    }
    block.py_step = KERNEL_LANES * SECTOR_SIZE;
    block.steps = 3;
    // The star of (100000, -200000, 300000) sits in lane 0 of step 0 only.
    const double id = -4.68168955240896, low = id, high = id;
    IdFilter one;
    one.direct_count = 1;
    one.direct_low = &low;
    one.direct_high = &high;
    for (KernelIsa isa : Isas()) {
        for (uint32_t lanes : {0xFFu, 0xFEu}) {
            block.lanes = lanes;
            std::vector<Seen> seen;
            ScanLaneBlock(isa, block, one, Collect, &seen);
            if (lanes & 1u) {
                ASSERT_EQ(seen.size(), 1u);
                EXPECT_EQ(seen[0].step, 0);
                EXPECT_EQ(seen[0].lanes, 1u);
                EXPECT_EQ(seen[0].ids[0], id);
            } else {
                EXPECT_TRUE(seen.empty());
            }
        }
    }
}

}  // namespace
