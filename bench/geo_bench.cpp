// Reading GeoJSON into the globe's layers: a million points, and a line of 200000 positions cut
// into arcs, each beside a floor that only parses the same text with the JSON library.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "geo_layers.h"

namespace {

// The most positions a file may hold, as one MultiPoint.
const std::string& millionPoints() {
    static const std::string text = [] {
        std::string list;
        for (int i = 0; i < 1000000; ++i) {
            list += (i == 0 ? "[" : ",[") + std::to_string((i % 3600) * 0.1 - 180) + "," +
                    std::to_string((i / 3600) * 0.3 - 45) + "]";
        }
        return "{\"type\": \"MultiPoint\", \"coordinates\": [" + list + "]}";
    }();
    return text;
}

// Positions 2.5 degrees apart along a zigzag: three chords each once cut.
const std::string& longLine() {
    static const std::string text = [] {
        std::string list;
        for (int i = 0; i < 200000; ++i) {
            list += (i == 0 ? "[" : ",[") + std::to_string((i % 100) * 2.5 - 125) + "," +
                    std::to_string(i % 2 == 0 ? 0.5 : -0.5) + "]";
        }
        return "{\"type\": \"LineString\", \"coordinates\": [" + list + "]}";
    }();
    return text;
}

void readLayer(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        polyorb::GeoLayer layer;
        std::string error;
        if (!polyorb::parseGeoJson(text, "bench.json", layer, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(layer.points.data());
    }
}

void parseFloor(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        const nlohmann::json document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document.size());
    }
}

void millionPointsRead(benchmark::State& state) {
    readLayer(state, millionPoints());
}
void millionPointsParseFloor(benchmark::State& state) {
    parseFloor(state, millionPoints());
}
void longLineRead(benchmark::State& state) {
    readLayer(state, longLine());
}
void longLineParseFloor(benchmark::State& state) {
    parseFloor(state, longLine());
}
BENCHMARK(millionPointsRead)->Unit(benchmark::kMillisecond);
BENCHMARK(millionPointsParseFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(longLineRead)->Unit(benchmark::kMillisecond);
BENCHMARK(longLineParseFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
