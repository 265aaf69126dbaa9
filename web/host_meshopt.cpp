#include "web/host_meshopt.h"

#include <emscripten/emscripten.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include <meshoptimizer.h>

namespace {

bool coarseWanted = false;

}  // namespace

// The page copies the indices and positions into the simplifier's memory, runs
// meshopt_simplify there and copies the result and its error back; it gives the
// number of indices written.
// clang-format off
EM_JS(size_t, SimplifyOnPage, (unsigned int* destination, const unsigned int* indices, size_t indexCount,
                               const float* positions, size_t vertexCount, size_t stride, size_t targetIndexCount,
                               float targetError, unsigned int options, float* resultError), {
    return Module.meshoptSimplify(HEAPU8, destination, indices, indexCount, positions, vertexCount, stride,
                                  targetIndexCount, targetError, options, resultError);
});
// clang-format on

void zmdtool::ResetCoarseSimplifierWanted() { coarseWanted = false; }
bool zmdtool::CoarseSimplifierWanted() { return coarseWanted; }

size_t meshopt_simplify(unsigned int* destination, const unsigned int* indices, size_t index_count,
                        const float* vertex_positions, size_t vertex_count, size_t vertex_positions_stride,
                        size_t target_index_count, float target_error, unsigned int options, float* result_error) {
    return SimplifyOnPage(destination, indices, index_count, vertex_positions, vertex_count, vertex_positions_stride,
                          target_index_count, target_error, options, result_error);
}

size_t meshopt_simplifySloppy(unsigned int* destination, const unsigned int* indices, size_t index_count, const float*,
                              size_t, size_t, size_t, float, float* result_error) {
    coarseWanted = true;
    std::memmove(destination, indices, index_count * sizeof(unsigned int));
    if (result_error) *result_error = 0.0f;
    return index_count;
}

// The remap of vertices that are equal byte for byte, as meshoptimizer makes it: the
// vertices (those the indices name, in their order, or all in theirs) take new
// numbers 0, 1, 2 ... in the order in which a vertex first brings new bytes; a
// vertex the indices never name is ~0u. Made here, as the library's WebAssembly
// build has no such export; the table is the same, being fixed by those rules.
size_t meshopt_generateVertexRemap(unsigned int* destination, const unsigned int* indices, size_t index_count,
                                   const void* vertices, size_t vertex_count, size_t vertex_size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(vertices);
    for (size_t v = 0; v < vertex_count; ++v) destination[v] = ~0u;
    std::unordered_map<std::string, unsigned int> numberOf;
    unsigned int next = 0;
    const size_t count = indices ? index_count : vertex_count;
    for (size_t i = 0; i < count; ++i) {
        const size_t vertex = indices ? indices[i] : i;
        if (vertex >= vertex_count || destination[vertex] != ~0u) continue;
        const std::string key(reinterpret_cast<const char*>(bytes + vertex * vertex_size), vertex_size);
        const auto found = numberOf.emplace(key, next);
        if (found.second) ++next;
        destination[vertex] = found.first->second;
    }
    return next;
}
