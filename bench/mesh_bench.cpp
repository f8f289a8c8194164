// Cost of a mesh rebuild, beside the least a build can cost: writing arrays of the same final
// sizes. After the runs, every build is also printed as a ratio to its floor, as CPU time a
// triangle, and as the log-log slope of time against triangles over the levels run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "polyorb/polyorb.h"

namespace {

// A rebuild as the keyboard triggers it: the sphere exists, setSubdivision builds it again.
void buildMesh(benchmark::State& state, bool smooth) {
    const int level = static_cast<int>(state.range(0));
    Polyorb mesh(1.0f, level, smooth);
    for (auto _ : state) {
        mesh.setSubdivision(level);
        benchmark::DoNotOptimize(mesh.interleaved.data());
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = mesh.triangleCount();
}

// One final array: allocated once at its final size, left uninitialised, and written once,
// element by element. The old array is given back only after the new one exists, as a build
// does.
template <typename T>
void writeOnce(std::unique_ptr<T[]>& array, size_t size) {
    std::unique_ptr<T[]> fresh(new T[size]);
    for (size_t i = 0; i < size; ++i) {
        fresh[i] = static_cast<T>(i);
    }
    benchmark::DoNotOptimize(fresh.get());
    array.swap(fresh);
}

// The least a build can cost: every array the build leaves, at the size it leaves it, with
// nothing computed. Like the mesh, the floor holds its arrays between iterations, so the
// allocator sees the same pattern of live and freed blocks.
void writeFloor(benchmark::State& state, bool smooth) {
    const int level = static_cast<int>(state.range(0));
    const Polyorb mesh(1.0f, level, smooth);
    std::unique_ptr<float[]> positions, normals, texCoords, interleaved;
    std::unique_ptr<uint32_t[]> triangleIndices, wireIndices;
    for (auto _ : state) {
        writeOnce(positions, mesh.positions.size());
        writeOnce(normals, mesh.normals.size());
        writeOnce(texCoords, mesh.texCoords.size());
        writeOnce(triangleIndices, mesh.triangleIndices.size());
        writeOnce(wireIndices, mesh.wireIndices.size());
        writeOnce(interleaved, mesh.interleaved.size());
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = mesh.triangleCount();
}

// Levels the keyboard reaches, and beyond it through setSubdivision, to show how cost grows.
void levels(benchmark::internal::Benchmark* b) {
    for (int level : {3, 10, 20, 50, 100, 200}) {
        b->Arg(level);
    }
}

// The console table, then per level the CPU time a triangle and each build over its floor. With
// repetitions the medians are used.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, as the library's own console output does by default.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const auto triangles = run.counters.find("triangles");
            if ((!single && !median) || run.error_occurred || triangles == run.counters.end()) {
                continue;
            }
            // function_name is "build/flat" or "floor/smooth"; args is the level.
            const std::string& name = run.run_name.function_name;
            const size_t slash = name.find('/');
            Entry& entry = table[{name.substr(slash + 1), std::stoi(run.run_name.args)}];
            const double seconds =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            (name.compare(0, slash, "build") == 0 ? entry.build : entry.floor) = seconds;
            entry.triangles = triangles->second.value;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-7s %5s %9s %14s %14s %9s\n", "style", "level", "triangles", "build ns/tri",
                    "floor ns/tri", "to floor");
        std::map<std::string, std::vector<std::pair<double, double>>> growth;
        for (const auto& [key, entry] : table) {
            const double buildNs = entry.build * 1e9 / entry.triangles;
            const double floorNs = entry.floor * 1e9 / entry.triangles;
            std::printf("%-7s %5d %9.0f %14.1f %14.1f %8.2fx\n", key.first.c_str(), key.second,
                        entry.triangles, buildNs, floorNs, entry.build / entry.floor);
            if (entry.build > 0) {
                growth[key.first].push_back({std::log(entry.triangles), std::log(entry.build)});
            }
        }
        // Least squares over the levels run: 1 means time grows in step with the triangles.
        for (const auto& [style, points] : growth) {
            if (points.size() < 2) {
                continue;
            }
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            for (const auto& [x, y] : points) {
                sx += x;
                sy += y;
                sxx += x * x;
                sxy += x * y;
            }
            const double n = static_cast<double>(points.size());
            std::printf("%s build: log-log slope of time against triangles %.2f\n", style.c_str(),
                        (n * sxy - sx * sy) / (n * sxx - sx * sx));
        }
    }

  private:
    struct Entry {
        double build = 0;  // CPU seconds per build
        double floor = 0;
        double triangles = 0;
    };
    std::map<std::pair<std::string, int>, Entry> table;  // (style, level)
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Named build/STYLE/LEVEL and floor/STYLE/LEVEL: the ratio table pairs them by these names.
    for (const bool smooth : {false, true}) {
        const std::string style = smooth ? "smooth" : "flat";
        benchmark::RegisterBenchmark(("build/" + style).c_str(), buildMesh, smooth)->Apply(levels);
        benchmark::RegisterBenchmark(("floor/" + style).c_str(), writeFloor, smooth)->Apply(levels);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
