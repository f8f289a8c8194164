// Cost of a mesh rebuild, beside a floor that only writes arrays of the same final sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "polyorb/polyorb.h"

namespace {

// A rebuild as the keyboard triggers it: the sphere exists, setSubdivision builds it again.
void setSubdivision(benchmark::State& state, bool smooth) {
    const int level = static_cast<int>(state.range(0));
    Polyorb mesh(1.0f, level, smooth);
    for (auto _ : state) {
        mesh.setSubdivision(level);
        benchmark::DoNotOptimize(mesh.interleaved.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = mesh.vertexCount();
    state.SetItemsProcessed(state.iterations() * mesh.triangleCount());
}

// Gives the array's storage back, then grows it one element at a time to size.
template <typename T>
void regrow(std::vector<T>& array, size_t size) {
    std::vector<T>().swap(array);
    for (size_t i = 0; i < size; ++i) {
        array.push_back(static_cast<T>(i));
    }
    benchmark::DoNotOptimize(array.data());
}

// The least a build can cost: arrays emptied with their storage given back and grown again
// to the sizes the real build ends with, interleaved included, with nothing computed. Like
// the mesh, the floor holds its arrays between iterations, so the allocator sees the same
// pattern of live and freed blocks.
void writeFloor(benchmark::State& state, bool smooth) {
    const int level = static_cast<int>(state.range(0));
    const Polyorb mesh(1.0f, level, smooth);
    std::vector<float> positions, normals, texCoords, interleaved;
    std::vector<uint32_t> triangleIndices, wireIndices;
    for (auto _ : state) {
        regrow(positions, mesh.positions.size());
        regrow(normals, mesh.normals.size());
        regrow(texCoords, mesh.texCoords.size());
        regrow(triangleIndices, mesh.triangleIndices.size());
        regrow(wireIndices, mesh.wireIndices.size());
        regrow(interleaved, mesh.interleaved.size());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = mesh.vertexCount();
    state.SetItemsProcessed(state.iterations() * mesh.triangleCount());
}

}  // namespace

BENCHMARK_CAPTURE(setSubdivision, buildFlat, false)->Arg(3)->Arg(10)->Arg(20);
BENCHMARK_CAPTURE(writeFloor, buildFlat, false)->Arg(3)->Arg(10)->Arg(20);
BENCHMARK_CAPTURE(setSubdivision, buildSmooth, true)->Arg(3)->Arg(10)->Arg(20);
BENCHMARK_CAPTURE(writeFloor, buildSmooth, true)->Arg(3)->Arg(10)->Arg(20);

BENCHMARK_MAIN();
