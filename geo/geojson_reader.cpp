// GeoJSON (RFC 7946) into lines and points on the sphere, every limit checked before the work it
// bounds.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "geo_layers.h"
#include "option_table.h"

namespace polyorb {

namespace {

using Json = nlohmann::json;

// A refusal of the feature being read; its reason without the file's and the feature's names.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Position {
    double longitude;
    double latitude;
};

// The %.10g format drops the trailing zeros that std::to_string would add, so 0.5 shows as 0.5 and
// not as 0.500000. Its longest result, with sign, point and exponent, fits well within 32 bytes.
std::string shownNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Turns geometries into points and lines of a layer it only refers to. Its two counts run on from
// one geometry to the next, so the limits bound the whole document; that is why readDocument makes
// one reader for all features. A Refusal leaves the layer half filled, and parseGeoJson empties
// it.
class FeatureReader {
  public:
    explicit FeatureReader(GeoLayer& layer) : layer_(layer) {}

    // Collections recurse with the feature's name, so points at any depth carry it, while lines
    // are stored without one. The recursion needs no limit of its own: parseBounded has already
    // refused text nested too deep.
    void readGeometry(const Json& geometry, const std::string& name) {
        if (!geometry.is_object()) {
            throw Refusal("a geometry must be an object");
        }
        const std::string type = typeOf(geometry);
        if (type == "GeometryCollection") {
            const Json& parts = member(geometry, "geometries", type);
            for (const Json& part : parts) {
                readGeometry(part, name);
            }
            return;
        }
        const Json& coordinates = member(geometry, "coordinates", type);
        if (type == "Point") {
            addPoint(position(coordinates), name);
        } else if (type == "MultiPoint") {
            // With a least count of 0 an empty MultiPoint is accepted and adds nothing.
            for (const Json& each : positions(coordinates, type, 0)) {
                addPoint(position(each), name);
            }
        } else if (type == "LineString") {
            addLine(coordinates, type, 2, false);
        } else if (type == "MultiLineString") {
            for (const Json& each : arrayOf(coordinates, type)) {
                addLine(each, "MultiLineString's line", 2, false);
            }
        } else if (type == "Polygon") {
            addPolygon(coordinates, type);
        } else if (type == "MultiPolygon") {
            for (const Json& each : arrayOf(coordinates, type)) {
                addPolygon(each, "MultiPolygon's polygon");
            }
        } else {
            throw Refusal("\"" + printableText(type) + "\" is no GeoJSON geometry type");
        }
    }

    std::size_t linePoints() const { return linePoints_; }

  private:
    static std::string typeOf(const Json& object) {
        const auto found = object.find("type");
        if (found == object.end() || !found->is_string()) {
            throw Refusal("it has no \"type\" text");
        }
        return found->get<std::string>();
    }

    // The reference returned points into the parsed document, which parseGeoJson keeps alive until
    // readDocument returns.
    static const Json& member(const Json& object, const char* key, const std::string& type) {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_array()) {
            throw Refusal("a " + type + " needs \"" + key + "\" as an array");
        }
        return *found;
    }

    static const Json& arrayOf(const Json& value, const std::string& what) {
        if (!value.is_array()) {
            throw Refusal("a " + what + "'s coordinates must be an array");
        }
        return value;
    }

    // Checks only the array and its length; each element is checked by position() when the caller
    // gets to it.
    const Json& positions(const Json& value, const std::string& what, std::size_t least) {
        if (!value.is_array()) {
            throw Refusal("a " + what + "'s coordinates must be an array of positions");
        }
        if (value.size() < least) {
            throw Refusal("a " + what + " needs at least " + std::to_string(least) +
                          " positions, it has " + std::to_string(value.size()));
        }
        return value;
    }

    Position position(const Json& value) {
        // Counted before the value is looked at, over all geometries. Positions of a line that is
        // later dropped count too.
        if (++positionCount_ > geoJsonMaxPositions) {
            throw Refusal("more than " + std::to_string(geoJsonMaxPositions) +
                          " positions in the file");
        }
        // The size test must come before value[0] and value[1], because indexing a const array
        // past its end is undefined in this library. Further elements, such as an altitude, are
        // ignored.
        if (!value.is_array() || value.size() < 2 || !value[0].is_number() ||
            !value[1].is_number()) {
            throw Refusal("a position must be [longitude, latitude] in numbers");
        }
        const double longitude = value[0].get<double>();
        const double latitude = value[1].get<double>();
        // The finite test stands apart because a NaN compares false with both bounds and would
        // slip through them.
        if (!std::isfinite(longitude) || longitude < -180 || longitude > 180) {
            throw Refusal("longitude " + shownNumber(longitude) + " is outside -180 to 180");
        }
        if (!std::isfinite(latitude) || latitude < -90 || latitude > 90) {
            throw Refusal("latitude " + shownNumber(latitude) + " is outside -90 to 90");
        }
        return {longitude, latitude};
    }

    // GeoJSON and Position put longitude first, spherePointOf takes latitude first, so the two are
    // swapped here and in addLine.
    void addPoint(const Position& at, const std::string& name) {
        layer_.points.push_back({spherePointOf(at.latitude, at.longitude), name});
    }

    // Builds the line aside and hands it to the layer only after all its checks. The least count
    // must be 1 or more, since list[0] is read without a further test; the callers pass 2 for
    // lines and 4 for rings.
    void addLine(const Json& value, const std::string& what, std::size_t least, bool ring) {
        const Json& list = positions(value, what, least);
        SphereLine line;
        Position from = position(list[0]);
        const Position first = from;
        line.push_back(spherePointOf(from.latitude, from.longitude));
        for (std::size_t i = 1; i < list.size(); ++i) {
            const Position to = position(list[i]);
            appendArc(line, from.latitude, from.longitude, to.latitude, to.longitude);
            // Tested after each arc, since two positions far apart can add many points. Stored
            // lines and the one being built count together, so the excess held before a refusal is
            // at most one arc's points.
            if (linePoints_ + line.size() > geoMaxLinePoints) {
                throw Refusal("its lines cut into arcs of " + shownNumber(arcStepDegrees) +
                              " degree would hold more than " + std::to_string(geoMaxLinePoints) +
                              " points");
            }
            from = to;
        }
        // Compares the numbers as read, not the places: a ring from longitude 180 that ends at
        // -180 is refused, although both are the same meridian.
        if (ring && (from.longitude != first.longitude || from.latitude != first.latitude)) {
            throw Refusal("a " + what + "'s ring must end at the position it starts from");
        }
        // A line whose positions are all one place draws nothing.
        if (line.size() >= 2) {
            linePoints_ += line.size();
            layer_.lines.push_back(std::move(line));
        }
    }

    void addPolygon(const Json& value, const std::string& what) {
        for (const Json& ring : arrayOf(value, what)) {
            // A closed ring repeats its first position, so 4 positions are the least that make a
            // triangle. Outer rings and holes are treated alike, each becoming a line.
            addLine(ring, what, 4, true);
        }
    }

    GeoLayer& layer_;
    std::size_t positionCount_ = 0;
    std::size_t linePoints_ = 0;
};

// A missing or null "properties", or a name that is not text, gives an empty name and no refusal.
std::string nameOf(const Json& feature) {
    const auto properties = feature.find("properties");
    if (properties == feature.end() || !properties->is_object()) {
        return "";
    }
    const auto name = properties->find("name");
    return name != properties->end() && name->is_string() ? name->get<std::string>() : "";
}

std::string featureLabel(std::size_t index, const std::string& name) {
    std::string label = "feature " + std::to_string(index);
    return name.empty() ? label : label + " (\"" + printableText(name) + "\")";
}

// Puts the feature's label before any reason thrown below it. The object check stands outside the
// try block, as its message already has the label and would otherwise get it twice.
void readFeature(FeatureReader& reader, const Json& feature, std::size_t index) {
    if (!feature.is_object()) {
        throw Refusal(featureLabel(index, "") + ": a feature must be an object");
    }
    const std::string name = nameOf(feature);
    try {
        const auto type = feature.find("type");
        // A "type" that is not text compares unequal to the string, so it is refused here without
        // a type check of its own.
        if (type == feature.end() || *type != "Feature") {
            throw Refusal("its \"type\" must be \"Feature\"");
        }
        const auto geometry = feature.find("geometry");
        if (geometry == feature.end()) {
            throw Refusal("it has no \"geometry\" (null for none)");
        }
        if (!geometry->is_null()) {
            reader.readGeometry(*geometry, name);
        }
    } catch (const Refusal& refusal) {
        throw Refusal(featureLabel(index, name) + ": " + refusal.what());
    }
}

// Anything that is neither a FeatureCollection nor a Feature is tried as a bare geometry, so a
// missing or unknown "type" is refused by readGeometry. Points of a bare geometry get an empty
// name.
void readDocument(const Json& document, GeoLayer& layer) {
    if (!document.is_object()) {
        throw Refusal("GeoJSON is an object, this is not");
    }
    FeatureReader reader(layer);
    const auto type = document.find("type");
    if (type != document.end() && *type == "FeatureCollection") {
        const auto features = document.find("features");
        if (features == document.end() || !features->is_array()) {
            throw Refusal("a FeatureCollection needs \"features\" as an array");
        }
        for (std::size_t i = 0; i < features->size(); ++i) {
            readFeature(reader, (*features)[i], i);
        }
    } else if (type != document.end() && *type == "Feature") {
        readFeature(reader, document, 0);
    } else {
        try {
            reader.readGeometry(document, "");
        } catch (const Refusal& refusal) {
            throw Refusal(std::string("the geometry: ") + refusal.what());
        }
    }
}

// Nesting and numbers counted as the parser meets them, so that neither a deep nest nor a flood
// of numbers is built before it is refused.
Json parseBounded(const std::string& text) {
    std::size_t numbers = 0;
    const Json::parser_callback_t bound = [&](int depth, Json::parse_event_t event, Json& parsed) {
        // The library reports depth 0 for the outermost object or array, so exactly
        // geoJsonMaxDepth levels pass and the next one is refused as it opens.
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= geoJsonMaxDepth) {
            throw Refusal("nested deeper than " + std::to_string(geoJsonMaxDepth) + " levels");
        }
        if (event == Json::parse_event_t::value && parsed.is_number() &&
            ++numbers > geoJsonMaxNumbers) {
            throw Refusal("more than " + std::to_string(geoJsonMaxNumbers) + " numbers");
        }
        return true;
    };
    try {
        return Json::parse(text, bound);
    } catch (const Json::exception& error) {
        // The library's words after its "[json.exception.parse_error.101] " tag.
        const std::string what = error.what();
        const std::size_t tagEnd = what.find("] ");
        throw Refusal("not JSON: " +
                      printableText(tagEnd == std::string::npos ? what : what.substr(tagEnd + 2)));
    }
}

}  // namespace

// On success the error text is left untouched; on a refusal or lack of memory the layer is emptied
// again, so callers never see part of a file.
bool parseGeoJson(const std::string& text, const std::string& shownName, GeoLayer& layer,
                  std::string& error) {
    layer = GeoLayer();
    try {
        readDocument(parseBounded(text), layer);
        return true;
    } catch (const Refusal& refusal) {
        error = printableText(shownName) + ": " + refusal.what();
    } catch (const std::bad_alloc&) {
        error = printableText(shownName) + ": not enough memory for its data";
    }
    layer = GeoLayer();
    return false;
}

bool readGeoJson(const std::string& path, GeoLayer& layer, std::string& error) {
    layer = GeoLayer();
    const std::string shown = printableText(path);
    // The deleter closes the file on every return below; unique_ptr does not call it when fopen
    // gave null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        return false;
    }
    // Read up to one byte past the limit, whatever the file claims its size is: pipes too.
    std::string text;
    char block[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
        // Checked before the append, so the text never grows past the limit, and a file of exactly
        // geoJsonMaxBytes still passes.
        if (text.size() + got > geoJsonMaxBytes) {
            error = shown + ": larger than " + std::to_string(geoJsonMaxBytes >> 20) +
                    " MiB, the most GeoJSON read";
            return false;
        }
        text.append(block, got);
    }
    // fread returns 0 both at the end and on a failure; only ferror tells them apart, and without
    // it a file cut off by an error would be parsed as if complete.
    if (std::ferror(file.get())) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        return false;
    }
    // Passes the raw path, since parseGeoJson applies printableText itself.
    return parseGeoJson(text, path, layer, error);
}

}  // namespace polyorb
