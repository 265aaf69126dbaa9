/*
 * Chooses between the kernels at run time: BestKernelIsa names one and ScanLaneBlock runs the one
 * it is handed without asking the processor again.
 */
#include "starsift/fast/sector_kernel.h"

namespace starsift {

KernelIsa BestKernelIsa() {
#if defined(__x86_64__) || defined(__i386__)
    // Initialised on the first call only, even when several threads arrive together.
    static const KernelIsa best = __builtin_cpu_supports("avx2") ? KernelIsa::Avx2 : KernelIsa::Portable;
    return best;
#else
    return KernelIsa::Portable;
#endif
}

void ScanLaneBlock(KernelIsa isa, const LaneBlock& block, const IdFilter& filter, HitSink sink, void* context) {
#if defined(__x86_64__) || defined(__i386__)
    if (isa == KernelIsa::Avx2) {
        ScanLaneBlockAvx2(block, filter, sink, context);
        return;
    }
#else
    (void)isa;
#endif
    ScanLaneBlockPortable(block, filter, sink, context);
}

}  // namespace starsift
