// Cost of a mesh rebuild, beside a floor that only writes arrays of the same final sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "polyorb.h"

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

template <typename T>
void growTo(std::vector<T>& array, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        array.push_back(static_cast<T>(i));
    }
    benchmark::DoNotOptimize(array.data());
}

// The least a build can cost: fresh arrays grown one element at a time to the sizes the real
// build ends with, interleaved included, and nothing computed.
void writeFloor(benchmark::State& state, bool smooth) {
    const int level = static_cast<int>(state.range(0));
    const Polyorb mesh(1.0f, level, smooth);
    for (auto _ : state) {
        std::vector<float> positions, normals, texCoords, interleaved;
        std::vector<uint32_t> triangleIndices, wireIndices;
        growTo(positions, mesh.positions.size());
        growTo(normals, mesh.normals.size());
        growTo(texCoords, mesh.texCoords.size());
        growTo(triangleIndices, mesh.triangleIndices.size());
        growTo(wireIndices, mesh.wireIndices.size());
        growTo(interleaved, mesh.interleaved.size());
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
