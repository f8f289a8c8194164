// Data drawn over the globe: GeoJSON (RFC 7946) read into lines and points on the unit sphere,
// and the graticule. No OpenGL: the viewer and the web page each draw what this gives.
//
// The sphere's frame is the mesh's: +X is latitude 0, longitude 0; +Y longitude 90 degrees east;
// +Z the north pole, as the atlas maps an equirectangular picture.
//
// Lines follow the sphere: each pair of consecutive positions is joined by the shorter great
// circle arc between them (so a line across the antimeridian takes the short way, with no wrap),
// cut into chords of at most arcStepDegrees. A chord of 1 degree sags 3.8e-5 radii below the
// sphere, well inside the lift (layerLift) at which the drawers put the lines, so every chord stays
// above the mesh, whose facets lie inside the sphere, at every zoom. Two positions exactly
// opposite each other have no single great circle; their arc passes through the middle of their
// latitudes and longitudes, so a meridian given pole to pole stays on its longitude.
//
// The file is hostile until read: at most geoJsonMaxBytes, nesting at most geoJsonMaxDepth
// (checked while parsing, before the nesting is built), at most geoJsonMaxNumbers numbers and
// geoJsonMaxPositions positions, and at most geoMaxLinePoints points once the lines are cut.
// Longitudes outside -180..180, latitudes outside -90..90 and numbers beyond double's range are
// refused, not wrapped: a file that holds them holds something else than RFC 7946 positions.
// Every refusal is one line naming the file, the feature (its index in the collection, and its
// name if it has one) and the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace polyorb {

constexpr std::uintmax_t geoJsonMaxBytes = 64u << 20;
constexpr int geoJsonMaxDepth = 32;
constexpr std::size_t geoJsonMaxNumbers = 4'000'000;
constexpr std::size_t geoJsonMaxPositions = 1'000'000;
constexpr std::size_t geoMaxLinePoints = 4'000'000;
constexpr double arcStepDegrees = 1.0;
// The drawers show the names of the first geoMaxLabels named points; every point gets its mark.
constexpr std::size_t geoMaxLabels = 1000;
// Lines and marks are drawn at this many radii, just above the sphere.
constexpr double layerLift = 1.0005;

struct SpherePoint {
    float x = 0;
    float y = 0;
    float z = 0;
};

// One polyline on the sphere, its points in order.
using SphereLine = std::vector<SpherePoint>;

struct GeoPlace {
    SpherePoint at;
    std::string name;  // the feature's properties.name; empty when it has none
};

struct GeoLayer {
    std::vector<SphereLine> lines;  // LineStrings and Polygon rings, cut into arcs
    std::vector<GeoPlace> points;   // Points and the positions of MultiPoints
};

// The unit vector of a latitude and longitude in degrees.
SpherePoint spherePointOf(double latitude, double longitude);

// The great circle arc from a to b (latitudes and longitudes in degrees), both ends included,
// cut as the opening comment says.
SphereLine greatCircleArc(double latitudeA, double longitudeA, double latitudeB, double longitudeB);
// The same arc appended to line without its first end, which line already holds; nothing for
// two equal positions.
void appendArc(SphereLine& line, double latitudeA, double longitudeA, double latitudeB,
               double longitudeB);

// Reads the GeoJSON file at path: a FeatureCollection, a Feature or a bare geometry. False with
// the one-line reason in error (the file's name first) when it is unreadable, too large, not
// GeoJSON or holds a bad feature; layer is then left empty.
bool readGeoJson(const std::string& path, GeoLayer& layer, std::string& error);
// The same for text already in memory, named shownName in the reasons.
bool parseGeoJson(const std::string& text, const std::string& shownName, GeoLayer& layer,
                  std::string& error);

struct Graticule {
    std::vector<SphereLine> lines;   // meridians and parallels every stepDegrees
    std::vector<SphereLine> marked;  // the equator and the date line (longitude 180)
};

// Meridians from pole to pole and parallels between the poles every stepDegrees (a divisor of
// 90), each cut into chords of at most arcStepDegrees.
Graticule makeGraticule(int stepDegrees = 15);

}  // namespace polyorb
