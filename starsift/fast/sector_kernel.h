// The sector kernel: eight lanes of sectors evaluated in lock step, each lane a
// sector of its own column (X, Z), the lanes advancing their py by a common step.
// With the lanes on eight neighbouring Z of one Y row the step is one sector; with
// eight neighbouring Y of one column it is eight. Per step the kernel forms pz
// (one signed 32 x 32 -> 64 product folded to 32 bits), the float identifier
// (FloatIdentifier) and the IdFilter pre-test; steps where a lane passes are
// handed to the sink, which decides exactly. Lanes outside `lanes` are never
// reported. A sector whose py or pz is 0 gets identifier 0 here: the sink's exact
// check (PlaceStar) rejects it.
#pragma once
#include <cstdint>

#include "starsift/fast/id_filter.h"

namespace starsift {

constexpr int32_t KERNEL_LANES = 8;

struct LaneBlock {
    alignas(32) int32_t py[KERNEL_LANES] = {};  // py of each lane at step 0
    alignas(32) int32_t m2[KERNEL_LANES] = {};
    alignas(32) int32_t pz_offset[KERNEL_LANES] = {};
    alignas(32) float px_scaled[KERNEL_LANES] = {};  // ScaledPx(px)
    int32_t py_step = 0;                             // added to every lane's py per step, wrapping
    uint32_t lanes = 0;                              // bit l: lane l holds a sector to evaluate
    int32_t steps = 0;
};

// Called for every step where at least one lane passed the pre-test.
using HitSink = void (*)(void* context, int32_t step, uint32_t lanes);

enum class KernelIsa : uint8_t { Portable, Avx2 };

// The widest kernel this processor runs.
KernelIsa BestKernelIsa();

void ScanLaneBlock(KernelIsa isa, const LaneBlock& block, const IdFilter& filter, HitSink sink, void* context);

void ScanLaneBlockPortable(const LaneBlock& block, const IdFilter& filter, HitSink sink, void* context);
void ScanLaneBlockAvx2(const LaneBlock& block, const IdFilter& filter, HitSink sink, void* context);

}  // namespace starsift
