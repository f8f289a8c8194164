// The globe as one web page: the template of export/page/globe.html with the viewer's script,
// the .glb export of the same sphere as base64 and the facts its overlay shows; from a pyramid,
// its embedded levels' tiles too. The page loads
// nothing: everything it draws is in the file.
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "export_writers.h"
#include "globe_page.h"
#include "gltf_document.h"
#include "page_tiles.h"
#include "sha256.h"

namespace polyorb {

namespace {

std::string base64Of(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                    (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (left > 2 ? std::uint32_t{bytes[i + 2]} : 0);
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += left > 1 ? digits[(group >> 6) & 63] : '=';
        text += left > 2 ? digits[group & 63] : '=';
    }
    return text;
}

// Text as HTML shows it inside an element or an attribute.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The embedded levels' facts: the format, the levels and the diamonds' corners on the sphere.
std::string tilesFactsOf(const PageTiles& tiles) {
    std::string text = ", \"tiles\": {\"format\": \"" + tiles.format +
                       "\", \"levels\": " + std::to_string(tiles.levels) + ", \"corners\": [";
    for (std::size_t n = 0; n < tiles.corners.size(); ++n) {
        char corner[96];
        std::snprintf(corner, sizeof corner, "%s[%.17g, %.17g, %.17g]", n == 0 ? "" : ", ",
                      tiles.corners[n][0], tiles.corners[n][1], tiles.corners[n][2]);
        text += corner;
    }
    return text + "]}";
}

std::string factsOf(const Polyorb& mesh, const PageSettings& settings, const PageTiles* tiles) {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "\"radius\": %.9g, \"view\": [%.9g, %.9g, %.9g]",
                  static_cast<double>(mesh.radius), settings.latitude, settings.longitude,
                  settings.altitude);
    return std::string("{\"subdivision\": ") + std::to_string(mesh.subdivision) +
           ", \"smooth\": " + (mesh.smooth ? "true" : "false") + ", " + numbers +
           ", \"turn\": " + (settings.turn ? "true" : "false") +
           (tiles != nullptr ? tilesFactsOf(*tiles) : "") + "}";
}

// The CSP source that allows an element whose text is exactly this.
std::string hashSource(const std::string& text) {
    const auto digest = sha256Of(text);
    return "'sha256-" + base64Of(std::vector<std::uint8_t>(digest.begin(), digest.end())) + "'";
}

// The text of the template between open and close, with @SCRIPT@ in it replaced by the script:
// what the browser hashes for that element.
std::string elementText(const std::string& page, const std::string& open, const std::string& close,
                        const std::string& script) {
    const std::size_t start = page.find(open) + open.size();
    std::string text = page.substr(start, page.find(close, start) - start);
    const std::size_t mark = text.find("@SCRIPT@");
    if (mark != std::string::npos) {
        text.replace(mark, 8, script);
    }
    return text;
}

// The layers' points as three 16-bit numbers each, little-endian, which WebGL reads as they are
// (SHORT, normalised): a unit vector to 1/32767, 200 m on the Earth and far inside the lift. The
// lines first, then the graticule, its marked lines and the points; layersOf gives the counts.
void appendPoint(std::vector<std::uint8_t>& bytes, const SpherePoint& point) {
    for (const float value : {point.x, point.y, point.z}) {
        const auto number = static_cast<std::int16_t>(std::lround(value * 32767.0f));
        bytes.push_back(static_cast<std::uint8_t>(number & 0xff));
        bytes.push_back(static_cast<std::uint8_t>((number >> 8) & 0xff));
    }
}

nlohmann::json appendLines(std::vector<std::uint8_t>& bytes, const std::vector<SphereLine>& lines) {
    nlohmann::json counts = nlohmann::json::array();
    for (const SphereLine& line : lines) {
        for (const SpherePoint& point : line) {
            appendPoint(bytes, point);
        }
        counts.push_back(line.size());
    }
    return counts;
}

// The layers' counts and names as JSON for a <script> element: no '<', '>' or '&' in it, so a
// name cannot end the element or start another; the page reads the names as text.
std::string layersOf(const GeoLayer* layer, std::vector<std::uint8_t>& bytes) {
    const GeoLayer none;
    const GeoLayer& data = layer != nullptr ? *layer : none;
    const Graticule graticule = makeGraticule();
    nlohmann::json json;
    json["lines"] = appendLines(bytes, data.lines);
    json["graticule"] = appendLines(bytes, graticule.lines);
    json["marked"] = appendLines(bytes, graticule.marked);
    json["points"] = data.points.size();
    json["labels"] = nlohmann::json::array();
    for (std::size_t i = 0; i < data.points.size(); ++i) {
        appendPoint(bytes, data.points[i].at);
        if (!data.points[i].name.empty() && json["labels"].size() < geoMaxLabels) {
            json["labels"].push_back({i, data.points[i].name});
        }
    }
    // Names that are no UTF-8 are shown with U+FFFD where their bad bytes were.
    const std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "\\u003c";
                break;
            case '>':
                out += "\\u003e";
                break;
            case '&':
                out += "\\u0026";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Every @NAME@ of the template replaced by its value; the values are not searched again.
std::string filled(const std::string& page,
                   const std::vector<std::pair<std::string, const std::string*>>& values) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = page.find('@'); at != std::string::npos; at = page.find('@', from)) {
        out.append(page, from, at - from);
        from = at + 1;
        for (const auto& [name, value] : values) {
            if (page.compare(at, name.size(), name) == 0) {
                out += *value;
                from = at + name.size();
                break;
            }
        }
        if (from == at + 1) {
            out += '@';
        }
    }
    out.append(page, from, std::string::npos);
    return out;
}

}  // namespace

std::vector<OutputFile> writeHtml(const ExportInput& input, const PageSettings& settings,
                                  const OutputNames& names, const PageTiles* tiles) {
    const std::string glb = base64Of(glbBytes(input));
    const std::string facts = factsOf(input.mesh, settings, tiles);
    // Each tile in its own element, after the script, level by level, in a template: its content
    // is parsed but inert (no style, no script to prepare).
    std::string tileText;
    if (tiles != nullptr) {
        tileText = "<template id=\"globe-tiles\">";
        for (std::size_t n = 0; n < tiles->tiles.size(); ++n) {
            tileText += pageTileOpen + std::to_string(n) + pageTileMiddle +
                        base64Of(tiles->tiles[n]) + pageTileClose;
        }
        tileText += "</template>";
    }
    const std::string shownTitle = escaped(settings.title);
    const std::string generator = escaped(input.generator);
    std::vector<std::uint8_t> lineBytes;
    const std::string layers = layersOf(input.layer, lineBytes);
    const std::string lines = base64Of(lineBytes);
    // One script: the layers' after the globe's, whose draw hooks they use; only a page from a
    // pyramid carries the tiles' script, before them.
    const std::string script =
        (tiles != nullptr ? std::string(globePageTilesScript) : std::string()) + globePageScript +
        globePageLayersScript;
    const std::string pageTemplate = globePageTemplate;
    // The template's one script element and one style element, as the page will hold them.
    const std::string scriptHash =
        hashSource(elementText(pageTemplate, "<script>", "</script>", script));
    const std::string styleHash = hashSource(elementText(pageTemplate, "<style>", "</style>", ""));
    const std::string page = filled(pageTemplate, {{"@TITLE@", &shownTitle},
                                                   {"@GENERATOR@", &generator},
                                                   {"@FACTS@", &facts},
                                                   {"@GLB@", &glb},
                                                   {"@LAYERS@", &layers},
                                                   {"@LINES@", &lines},
                                                   {"@TILES@", &tileText},
                                                   {"@SCRIPT_HASH@", &scriptHash},
                                                   {"@STYLE_HASH@", &styleHash},
                                                   {"@SCRIPT@", &script}});
    return {{names.path, std::vector<std::uint8_t>(page.begin(), page.end())}};
}

}  // namespace polyorb
