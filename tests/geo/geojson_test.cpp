// GeoJSON in: what a good file gives, and every hostile or bad one refused in one line naming the
// file, the feature and the reason, or read within the limits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

#include "geo_layers.h"
#include "scratch_folder.h"

namespace {

using polyorb::GeoLayer;

// Reserving the full length first matters because the flood cases ask for millions of pieces, and
// the text would otherwise be regrown many times.
std::string repeated(const std::string& piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// [[lon, lat], ...] of count positions, each the one given.
std::string positions(const std::string& position, std::size_t count) {
    // The piece is pasted as it stands, so it may hold more than one position: "[0,0],[179,0]"
    // with count 20000 gives 40000 positions.
    std::string list = repeated(position + ",", count);
    // Drops the comma after the last piece, which JSON would refuse. It needs a count of at least
    // 1, since pop_back on an empty string is undefined.
    list.pop_back();
    return "[" + list + "]";
}

// Geometry and name are pasted in unescaped, so a name must already be valid inside a JSON string.
// Without a name the properties are null, and refusals then say "feature 0" with no name in
// brackets.
std::string feature(const std::string& geometry, const std::string& name = "") {
    const std::string properties = name.empty() ? "null" : "{\"name\": \"" + name + "\"}";
    return "{\"type\": \"Feature\", \"properties\": " + properties + ", \"geometry\": " + geometry +
           "}";
}

// The caller joins several features with commas itself. Their order in the text gives the numbers,
// counted from 0, that the refusals name.
std::string collection(const std::string& features) {
    return "{\"type\": \"FeatureCollection\", \"features\": [" + features + "]}";
}

TEST(GeoJson, ReadsPointsWithNamesAndEveryLineKind) {
    const std::string text = collection(
        feature("{\"type\": \"Point\", \"coordinates\": [2.35, 48.86]}", "Paris") + "," +
        feature("{\"type\": \"MultiPoint\", \"coordinates\": [[0, 0], [10, 5, 300]]}") + "," +
        feature("{\"type\": \"LineString\", \"coordinates\": [[0, 0], [0, 10], [0, 10]]}") + "," +
        feature("{\"type\": \"MultiLineString\", \"coordinates\": [[[0, 0], [1, 1]], [[5, 5], [5, "
                "5]]]}") +
        "," +
        feature("{\"type\": \"Polygon\", \"coordinates\": [[[0, 0], [10, 0], [10, 10], [0, 0]], "
                "[[2, 2], [3, 2], [3, 3], [2, 2]]]}") +
        "," +
        feature("{\"type\": \"MultiPolygon\", \"coordinates\": [[[[0, 0], [1, 0], [1, 1], [0, "
                "0]]]]}") +
        "," +
        feature("{\"type\": \"GeometryCollection\", \"geometries\": [{\"type\": \"Point\", "
                "\"coordinates\": [-179.5, -89]}]}",
                "inside") +
        "," + feature("null", "nowhere"));
    GeoLayer layer;
    std::string error;
    ASSERT_TRUE(polyorb::parseGeoJson(text, "good.json", layer, error)) << error;
    // Paris, the two of the MultiPoint and the one inside the GeometryCollection. A third number
    // in a position, here 300, is accepted, and a feature with null geometry adds nothing.
    ASSERT_EQ(layer.points.size(), 4u);
    EXPECT_EQ(layer.points[0].name, "Paris");
    EXPECT_EQ(layer.points[1].name, "");
    EXPECT_EQ(layer.points[3].name, "inside");
    // GeoJSON puts longitude first and spherePointOf takes latitude first, so the two numbers
    // change places here.
    const polyorb::SpherePoint paris = polyorb::spherePointOf(48.86, 2.35);
    EXPECT_EQ(layer.points[0].at.z, paris.z);
    // Checks spherePointOf itself: on the unit sphere z is the sine of the latitude, so the
    // arcsine must give back 48.86.
    EXPECT_NEAR(std::asin(layer.points[0].at.z) * 180 / 3.14159265358979, 48.86, 1e-4);
    // The line, its two lines but the one of a single place, two rings and one ring.
    ASSERT_EQ(layer.lines.size(), 5u);
    EXPECT_EQ(layer.lines[0].size(), 11u) << "10 degrees in 1-degree chords, the repeat dropped";
    // Index 2 is the Polygon's outer ring, after the LineString and the one line kept from the
    // MultiLineString.
    EXPECT_NEAR(layer.lines[2].front().x, layer.lines[2].back().x, 1e-7) << "a closed ring";
}

TEST(GeoJson, BareGeometryAndSingleFeatureAreRead) {
    GeoLayer layer;
    std::string error;
    ASSERT_TRUE(
        polyorb::parseGeoJson("{\"type\": \"LineString\", \"coordinates\": [[179, 0], "
                              "[-179, 0]]}",
                              "bare.json", layer, error))
        << error;
    ASSERT_EQ(layer.lines.size(), 1u);
    // The three points lie at longitudes 179, 180 and -179.
    EXPECT_EQ(layer.lines[0].size(), 3u) << "2 degrees over the antimeridian, not 358 round";
    ASSERT_TRUE(polyorb::parseGeoJson(
        feature("{\"type\": \"Point\", \"coordinates\": [0, 0]}", "Null Island"), "one.json", layer,
        error))
        << error;
    ASSERT_EQ(layer.points.size(), 1u);
    EXPECT_EQ(layer.points[0].name, "Null Island");
}

struct BadCase {
    const char* name;
    std::string text;
    std::string line;  // the whole refusal
};

// The table is built anew on each call, some texts being megabytes long. The loop that walks the
// returned vector keeps it alive until the loop ends.
std::vector<BadCase> badCases() {
    // Left open on purpose: each use appends the coordinates and the closing brace.
    const std::string point = "{\"type\": \"Point\", \"coordinates\": ";
    // The inputs follow the limit constants but the expected lines spell the limits out, so a
    // changed limit needs both looked at. The zigzag stays far below the position limit and fails
    // only once cut: 39999 legs of 179 chords make over 7 million points. The name with a line
    // break is escaped in the JSON, becomes a real newline when parsed, and must appear escaped
    // again in the refusal.
    return {
        {"not JSON", "{\"type\": ", "bad.json: not JSON: "},
        {"an array", "[1, 2]", "bad.json: GeoJSON is an object, this is not"},
        {"deep arrays", repeated("[", 100000) + repeated("]", 100000),
         "bad.json: nested deeper than 32 levels"},
        {"deep objects", repeated("{\"a\":", 5000) + "1" + repeated("}", 5000),
         "bad.json: nested deeper than 32 levels"},
        {"deep coordinates",
         collection(feature(point + repeated("[", 40) + "0, 0" + repeated("]", 40) + "}")),
         "bad.json: nested deeper than 32 levels"},
        {"an unknown type", collection(feature("{\"type\": \"Circle\", \"coordinates\": [0, 0]}")),
         "bad.json: feature 0: \"Circle\" is no GeoJSON geometry type"},
        {"a type that is no text", collection(feature("{\"type\": 7, \"coordinates\": [0, 0]}")),
         "bad.json: feature 0: it has no \"type\" text"},
        {"a huge longitude",
         collection(feature(point + "[0, 0]}") + "," + feature(point + "[1e300, 0]}", "Far away")),
         "bad.json: feature 1 (\"Far away\"): longitude 1e+300 is outside -180 to 180"},
        {"a longitude past double's range", collection(feature(point + "[1e999, 0]}")),
         "bad.json: not JSON: "},
        {"a latitude past the pole", collection(feature(point + "[10, 90.5]}", "North")),
         "bad.json: feature 0 (\"North\"): latitude 90.5 is outside -90 to 90"},
        {"coordinates as text", collection(feature(point + "\"0, 0\"}")),
         "bad.json: feature 0: a Point needs \"coordinates\" as an array"},
        {"a position of one number", collection(feature(point + "[5]}")),
         "bad.json: feature 0: a position must be [longitude, latitude] in numbers"},
        {"a line of one position",
         collection(feature("{\"type\": \"LineString\", \"coordinates\": [[0, 0]]}")),
         "bad.json: feature 0: a LineString needs at least 2 positions, it has 1"},
        {"an open ring",
         collection(feature(
             "{\"type\": \"Polygon\", \"coordinates\": [[[0, 0], [1, 0], [1, 1], [0, 1]]]}")),
         "bad.json: feature 0: a Polygon's ring must end at the position it starts from"},
        {"a feature that is no feature",
         collection("{\"type\": \"Point\", \"coordinates\": [0, 0]}"),
         "bad.json: feature 0: its \"type\" must be \"Feature\""},
        {"no features", "{\"type\": \"FeatureCollection\"}",
         "bad.json: a FeatureCollection needs \"features\" as an array"},
        {"a name that breaks lines", collection(feature(point + "[0, -91]}", "two\\nlines <b>")),
         "bad.json: feature 0 (\"two\\nlines <b>\"): latitude -91 is outside -90 to 90"},
        {"a bare bad geometry", point + "[0, 100]}",
         "bad.json: the geometry: latitude 100 is outside -90 to 90"},
        {"one position too many",
         "{\"type\": \"MultiPoint\", \"coordinates\": " +
             positions("[0,0]", polyorb::geoJsonMaxPositions + 1) + "}",
         "bad.json: the geometry: more than 1000000 positions in the file"},
        {"a flood of numbers", "{\"n\": " + positions("0", polyorb::geoJsonMaxNumbers + 1) + "}",
         "bad.json: more than 4000000 numbers"},
        // 179-degree steps: 40000 positions cut into 179 chords each.
        {"lines too long once cut",
         collection(feature("{\"type\": \"LineString\", \"coordinates\": " +
                                positions("[0,0],[179,0]", 20000) + "}",
                            "zigzag")),
         "bad.json: feature 0 (\"zigzag\"): its lines cut into arcs of 1 degree would hold more "
         "than 4000000 points"},
    };
}

TEST(GeoJson, BadAndHostileFilesAreRefusedInOneLineNamingFileFeatureAndReason) {
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(c.name);
        GeoLayer layer;
        // A leftover point, so that the check for an empty layer below proves that a refusal
        // clears what the caller passed in.
        layer.points.push_back({});
        std::string error;
        ASSERT_FALSE(polyorb::parseGeoJson(c.text, "bad.json", layer, error));
        // A line ending in a space is only the start of the refusal; the parser's own detail
        // follows and is not pinned down. The line must not be empty, as back() needs a character.
        if (c.line.back() == ' ') {
            EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
        } else {
            EXPECT_EQ(error, c.line);
        }
        // Also covers the detail after "not JSON: ", which the prefix comparison leaves unchecked.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_TRUE(layer.points.empty() && layer.lines.empty()) << "nothing half read is kept";
    }
}

// The largest accepted count; the bad cases refuse one position more, so together they fix the
// boundary. Two numbers a position make 2 million, below the separate limit on numbers.
TEST(GeoJson, AMillionPositionsAreReadWithinTheLimits) {
    GeoLayer layer;
    std::string error;
    ASSERT_TRUE(polyorb::parseGeoJson("{\"type\": \"MultiPoint\", \"coordinates\": " +
                                          positions("[1.5,-2.5]", polyorb::geoJsonMaxPositions) +
                                          "}",
                                      "many.json", layer, error))
        << error;
    EXPECT_EQ(layer.points.size(), polyorb::geoJsonMaxPositions);
    // A line of a million positions a tenth of a degree apart needs no further cut.
    std::string line;
    // Longitudes run from -150 to 149.9 and start over every 3000 positions. That step back is
    // 60.1 degrees the short way over the antimeridian, so it is cut into chords; 333 such steps
    // add about 20000 points, which is why the size is checked against bounds and not for
    // equality.
    for (int i = 0; i < 1000000; ++i) {
        line += (i == 0 ? "[" : ",[") + std::to_string((i % 3000) * 0.1 - 150) + ",0]";
    }
    ASSERT_TRUE(polyorb::parseGeoJson("{\"type\": \"LineString\", \"coordinates\": [" + line + "]}",
                                      "long.json", layer, error))
        << error;
    ASSERT_EQ(layer.lines.size(), 1u);
    EXPECT_LE(layer.lines[0].size(), polyorb::geoMaxLinePoints);
    // Neighbouring positions differ by at least a tenth of a degree, so dropping repeats must not
    // thin out the line.
    EXPECT_GE(layer.lines[0].size(), 1000000u - 1);
}

TEST(GeoJson, FilesLargerThanTheLimitOrUnreadableAreRefusedByName) {
    const polyorbtest::ScratchFolder folder("polyorb_geojson");
    const std::string large = folder.file("large.json");
    // truncate does not create a file, so an empty one has to exist first.
    std::ofstream(large).close();
    // Extends the file to one byte over the limit without writing 64 MiB of data.
    ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(polyorb::geoJsonMaxBytes) + 1), 0);
    GeoLayer layer;
    std::string error;
    EXPECT_FALSE(polyorb::readGeoJson(large, layer, error));
    EXPECT_EQ(error, large + ": larger than 64 MiB, the most GeoJSON read");
    EXPECT_FALSE(polyorb::readGeoJson(folder.file("missing.json"), layer, error));
    // The words after the last colon are the system's text for the error, so they are expected in
    // untranslated English.
    EXPECT_EQ(error, "cannot read " + folder.file("missing.json") + ": No such file or directory");
    // On Linux a directory can be opened for reading and only the read fails, so checking the open
    // alone would not catch this.
    EXPECT_FALSE(polyorb::readGeoJson(folder.path(), layer, error));
    EXPECT_EQ(error, "cannot read " + folder.path() + ": Is a directory");

    const std::string good = folder.file("good.json");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(good) << feature("{\"type\": \"Point\", \"coordinates\": [30, 60]}", "There");
    // The same layer and error text went through three refusals, and a good file must still load
    // into them.
    ASSERT_TRUE(polyorb::readGeoJson(good, layer, error)) << error;
    ASSERT_EQ(layer.points.size(), 1u);
    EXPECT_EQ(layer.points[0].name, "There");
}

}  // namespace
