// What the tool refuses: exit status 2, one line on standard error, and no file written or left
// half-written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <polyorb/version.h>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "export_test_support.h"
#include "png_encoder.h"
#include "polyorb/bmp_writer.h"
#include "run_length_bomb.h"

using namespace exporttest;
using namespace polyorb;

namespace {

// One row of the big table below: a command line and the words its refusal must contain. A row
// that lists three values leaves call at true, so it expects the usage line as well. The rows
// about the content or absence of an input file end in an explicit false.
struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;  // "OUT" and "ATLAS" stand for paths in the test folder
    const char* reason;                  // part of the message
    // The rule behind this flag: a wrong command line earns the usage line, while a sound command
    // line with a bad file does not. The default is the opposite of the one in expectRefused, so
    // the value has to be passed on to it.
    bool call = true;                    // a refused call: the usage line follows the reason
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase. Without it a failing case would be shown as a dump of the struct's bytes instead of
// its name.
void PrintTo(const RefusalCase& refusal, std::ostream* out) {
    *out << refusal.name;
}

// Compared character for character, final newline included: refused calls must end with exactly
// this text and --help must begin with it. A new or renamed option in the tool's usage text
// therefore needs the same change here.
const char usageLine[] =
    "usage: polyorb-export [--level N] [--smooth | --flat] [--radius R] [--atlas FILE | --from "
    "PICTURE | --tiles FILE] [--max-bytes N] [--no-wire] [--obj-wire] [--jpeg QUALITY | --png] "
    "[--title TEXT] [--view LAT,LON,ALTITUDE] [--turn] [--geojson FILE] [--force] -o OUT\n";

// One line naming the reason; a refused call adds the usage line, nothing more.
void expectRefused(const RunResult& result, const std::string& reason, bool call = false) {
    // Status 2 is the export tool's refusal. make_atlas ends with 1 when it refuses a picture, so
    // the tests that run both tools check that one by hand and do not come through here.
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardOutput, "");
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix. It fails on a message that merely holds the tool's name further on.
    EXPECT_EQ(result.standardError.rfind("polyorb-export: ", 0), 0u) << result.standardError;
    // If no newline is present, find gives npos and the whole text becomes the first line. The
    // comparison at the end of this function then fails, because it appends a newline that the
    // output lacks.
    const std::string firstLine = result.standardError.substr(0, result.standardError.find('\n'));
    // The reason is sought in the first line alone, so words that also stand in the usage line
    // cannot satisfy it. It may be a fragment: the case for --view 10,20 looks just for the quoted
    // value.
    EXPECT_NE(firstLine.find(reason), std::string::npos) << result.standardError;
    // Rebuilding the whole output from its own first line is what proves that nothing else was
    // printed. A second message, a missing newline or a usage line where none belongs makes the
    // two differ.
    EXPECT_EQ(result.standardError, firstLine + "\n" + (call ? usageLine : ""));
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// Each case makes all three faulty inputs, whether its arguments use them or not, so one body
// serves the whole table. Listing the folder before and after the run then shows whether the tool
// added or removed a file.
TEST_P(Refusal, ExitsWithTwoAndWritesNothing) {
    const std::string folder = scratchFolder(GetParam().name);
    // A 16-bit picture: the reader takes it, the export does not.
    BmpHeader header;
    // Two pixels of 16 bits fill 4 bytes, already the multiple of four that BMP rows are padded
    // to. Two such rows make the 8 zero bytes handed to encodeBmp below, so changing the size here
    // means changing that count.
    header.width = 2;
    header.height = 2;
    header.bitCount = 16;
    ASSERT_TRUE(writeFile(folder + "atlas16.bmp", encodeBmp(header, std::vector<std::uint8_t>(8))));
    // An ASSERT, because a failed setup would still lead to a refusal, just for another reason: a
    // text.bmp that was never written would be reported as missing instead of as no picture.
    ASSERT_TRUE(writeFile(folder + "text.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'B', 'M', 'P'}));
    // GeoJSON puts longitude before latitude, so [0, 95] is longitude 0 and latitude 95, which
    // lies outside -90 to 90. The feature's name is part of the expected message too. The line
    // break inside the raw string falls between two JSON members, where white space is allowed.
    const std::string badJson = R"({"type": "FeatureCollection", "features": [{"type": "Feature",
        "properties": {"name": "Nowhere"}, "geometry": {"type": "Point", "coordinates": [0, 95]}}]})";
    ASSERT_TRUE(
        writeFile(folder + "bad.json", std::vector<std::uint8_t>(badJson.begin(), badJson.end())));
    // Taken after the three inputs are written, so that they count as present before the run and
    // do not look like output.
    const std::vector<std::string> before = namesIn(folder);

    // A copy, since the parameter is const and shared. Its placeholders can be filled in only now
    // that the folder is known.
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        // The prefix alone is replaced and the rest is kept: OUTa.glb becomes spherea.glb in the
        // folder, "OUT two.obj" becomes "sphere two.obj", and a bare OUT gives a name without an
        // extension. Other arguments, such as --smooth, pass through unchanged.
        if (argument.rfind("OUT", 0) == 0) {
            argument = folder + "sphere" + argument.substr(3);
        } else if (argument.rfind("ATLAS", 0) == 0) {
            // Nothing is put in place of the word but the folder, so ATLASbad.json names bad.json
            // there, ATLAS.glb becomes a name that is all extension, and a bare ATLAS is the
            // folder itself.
            argument = folder + argument.substr(5);
        }
    }
    expectRefused(runExport(arguments), GetParam().reason, GetParam().call);
    // Equal lists rule out an output, a companion file and a temporary file left behind, and also
    // show that no input was deleted.
    EXPECT_EQ(namesIn(folder), before);
}

// The name of each case becomes part of the test's name through the lambda at the end, so it must
// be unique and made of letters, digits and underscores; it names the scratch folder as well. In
// titleOverlongUtf8 the literal is split before the b because b is a hexadecimal digit: written
// together, \xafb would be read as one escape. Backslashes doubled in a reason are expected in the
// output as visible escapes, which keeps a value with a line break on one line.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Refusal,
    ::testing::Values(
        RefusalCase{"geojsonForGlb",
                    {"--geojson", "ATLASbad.json", "-o", "OUT.glb"},
                    "--geojson is for the HTML page (.html): glTF, OBJ and PLY get no layers"},
        // Before the mesh and the atlas are made, nothing written.
        RefusalCase{"badGeojson",
                    {"--geojson", "ATLASbad.json", "-o", "OUT.html"},
                    "bad.json: feature 0 (\"Nowhere\"): latitude 95 is outside -90 to 90",
                    false},
        RefusalCase{"missingGeojson",
                    {"--geojson", "ATLASmissing.json", "-o", "OUT.html"},
                    "missing.json: No such file or directory",
                    false},
        RefusalCase{"level0",
                    {"--level", "0", "-o", "OUT.glb"},
                    "bad value \"0\" for --level: it takes a whole number from 1 to 20"},
        RefusalCase{"level21",
                    {"--level", "21", "-o", "OUT.glb"},
                    "bad value \"21\" for --level: it takes a whole number from 1 to 20"},
        RefusalCase{"levelNotANumber",
                    {"--level", "3x", "-o", "OUT.glb"},
                    "bad value \"3x\" for --level: it takes a whole number from 1 to 20"},
        RefusalCase{"levelWithoutValue",
                    {"-o", "OUT.glb", "--level"},
                    "--level needs a value: a whole number from 1 to 20"},
        RefusalCase{"radiusZero",
                    {"--radius", "0", "-o", "OUT.ply"},
                    "bad value \"0\" for --radius: it takes a number from 1e-22 to 1e6"},
        RefusalCase{"radiusNegative",
                    {"--radius", "-1", "-o", "OUT.ply"},
                    "bad value \"-1\" for --radius: it takes a number from 1e-22 to 1e6"},
        RefusalCase{"radiusNan",
                    {"--radius", "nan", "-o", "OUT.ply"},
                    "bad value \"nan\" for --radius: it takes a number from 1e-22 to 1e6"},
        RefusalCase{"radiusHuge",
                    {"--radius", "1e7", "-o", "OUT.ply"},
                    "bad value \"1e7\" for --radius: it takes a number from 1e-22 to 1e6"},
        // Decimal numbers alone, as every number option takes them.
        RefusalCase{"radiusHex",
                    {"--radius", "0x10", "-o", "OUT.ply"},
                    "bad value \"0x10\" for --radius: it takes a number from 1e-22 to 1e6"},
        RefusalCase{"radiusBlank",
                    {"--radius", " 2", "-o", "OUT.ply"},
                    "bad value \" 2\" for --radius: it takes a number from 1e-22 to 1e6"},
        RefusalCase{"radiusInfinite",
                    {"--radius", "inf", "-o", "OUT.ply"},
                    "bad value \"inf\" for --radius: it takes a number from 1e-22 to 1e6"},
        RefusalCase{"radiusExponentOnly",
                    {"--radius", "1e", "-o", "OUT.ply"},
                    "bad value \"1e\" for --radius: it takes a number from 1e-22 to 1e6"},
        RefusalCase{"levelWithNewline",
                    {"--level", "3\n", "-o", "OUT.ply"},
                    "bad value \"3\\n\" for --level: it takes a whole number from 1 to 20"},
        RefusalCase{
            "outputTwice", {"-o", "OUTa.glb", "-o", "OUTb.glb"}, "-o is given twice; give it once"},
        RefusalCase{
            "smoothTwice", {"--smooth", "-o", "OUT.glb", "--smooth"}, "--smooth is given twice"},
        RefusalCase{"outputAsOperand",
                    {"OUT.glb"},
                    "sphere.glb\" is not an option; the output is given as -o "},
        // An option that would change nothing in the format chosen.
        RefusalCase{"objWireForGlb", {"--obj-wire", "-o", "OUT.glb"}, "--obj-wire is for OBJ"},
        RefusalCase{"objWireForPly", {"--obj-wire", "-o", "OUT.ply"}, "--obj-wire is for OBJ"},
        RefusalCase{"noWireForObj",
                    {"--no-wire", "-o", "OUT.obj"},
                    "--no-wire is for glTF (.glb, .gltf) and HTML: OBJ gets the wireframe only "
                    "with --obj-wire"},
        RefusalCase{"noWireForPly",
                    {"--no-wire", "-o", "OUT.ply"},
                    "--no-wire is for glTF (.glb, .gltf) and HTML: PLY holds no wireframe"},
        RefusalCase{"unknownExtension",
                    {"-o", "OUT.stl"},
                    ".stl\" for -o: it takes a file name ending in .glb, .gltf, .obj, .ply or "
                    ".html (unknown extension)"},
        RefusalCase{"noExtension",
                    {"-o", "OUT"},
                    "\" for -o: it takes a file name ending in .glb, .gltf, .obj, .ply or .html "
                    "(unknown extension)"},
        RefusalCase{"extensionOnly",
                    {"-o", "ATLAS.glb"},
                    ".glb\" for -o: it takes a file name ending in .glb, .gltf, .obj, .ply or "
                    ".html (unknown extension)"},
        RefusalCase{"noOutput", {"--smooth"}, "no output file: give -o OUT"},
        // Taken as the file name it is, which has no format's extension.
        RefusalCase{"outputLooksLikeAnOption",
                    {"-o", "--smooth"},
                    "bad value \"--smooth\" for -o: it takes a file name ending in .glb"},
        RefusalCase{"objNameWithBlank",
                    {"-o", "OUT two.obj"},
                    "two.obj\" for -o: it takes an OBJ file name without a blank or '#'"},
        RefusalCase{"objNameWithHash",
                    {"-o", "OUT#2.obj"},
                    "#2.obj\" for -o: it takes an OBJ file name without a blank or '#'"},
        RefusalCase{
            "unknownOption",
            {"--wire", "-o", "OUT.glb"},
            "unknown option \"--wire\"; the options are --level, --smooth, --flat, "
            "--radius, --atlas, --from, --tiles, --max-bytes, --no-wire, --obj-wire, --jpeg, "
            "--png, --title, --view, --turn, --geojson, --force, -o, --help, --version"},
        RefusalCase{"atlasMissing",
                    {"--atlas", "ATLASmissing.bmp", "-o", "OUT.gltf"},
                    "missing.bmp: No such file or directory",
                    false},
        RefusalCase{"atlasNotBmp",
                    {"--atlas", "ATLAStext.bmp", "-o", "OUT.gltf"},
                    "text.bmp: not a PNG, JPEG or BMP picture",
                    false},
        RefusalCase{"atlas16Bit",
                    {"--atlas", "ATLASatlas16.bmp", "-o", "OUT.obj"},
                    "bits per pixel",
                    false},
        RefusalCase{"atlasAndFrom",
                    {"--atlas", "ATLAStext.bmp", "--from", "ATLAStext.bmp", "-o", "OUT.glb"},
                    "text.bmp both give the atlas; give one of them"},
        RefusalCase{"fromMissing",
                    {"--from", "ATLASmissing.png", "-o", "OUT.glb"},
                    "cannot use the atlas ",
                    false},
        RefusalCase{
            "fromNotAPicture", {"--from", "ATLAStext.bmp", "-o", "OUT.glb"}, "text.bmp: ", false},
        RefusalCase{"jpegQualityZero",
                    {"--jpeg", "0", "-o", "OUT.glb"},
                    "bad value \"0\" for --jpeg: it takes a whole number from 1 to 100"},
        RefusalCase{"jpegQuality101",
                    {"--jpeg", "101", "-o", "OUT.gltf"},
                    "bad value \"101\" for --jpeg: it takes a whole number from 1 to 100"},
        RefusalCase{"jpegQualityNotANumber",
                    {"--jpeg", "9x", "-o", "OUT.glb"},
                    "bad value \"9x\" for --jpeg: it takes a whole number from 1 to 100"},
        RefusalCase{"jpegWithoutValue", {"-o", "OUT.glb", "--jpeg"}, "--jpeg needs a value"},
        RefusalCase{"jpegForObj", {"--jpeg", "90", "-o", "OUT.obj"}, "--jpeg is for glTF"},
        RefusalCase{"jpegForPly", {"--jpeg", "90", "-o", "OUT.ply"}, "--jpeg is for glTF"},
        RefusalCase{"htmlOnlyExtension",
                    {"-o", "ATLAS.html"},
                    ".html\" for -o: it takes a file name ending in .glb, .gltf, .obj, .ply or "
                    ".html (unknown extension)"},
        RefusalCase{"pngAndJpeg",
                    {"--png", "--jpeg", "80", "-o", "OUT.html"},
                    "--png and --jpeg both choose the page's picture format; give one of them"},
        RefusalCase{"pngForGlb", {"--png", "-o", "OUT.glb"}, "--png is for the HTML page (.html)"},
        RefusalCase{"maxBytesWithoutTiles",
                    {"--max-bytes", "1000000", "-o", "OUT.html"},
                    "--max-bytes is for the HTML page from --tiles"},
        RefusalCase{"maxBytesForGlb",
                    {"--tiles", "ATLAS", "--max-bytes", "1000000", "-o", "OUT.glb"},
                    "--max-bytes is for the HTML page from --tiles"},
        RefusalCase{"maxBytesZero",
                    {"--max-bytes", "0", "-o", "OUT.html"},
                    "bad value \"0\" for --max-bytes: it takes a whole number of bytes"},
        RefusalCase{"titleForObj",
                    {"--title", "Earth", "-o", "OUT.obj"},
                    "--title is for the HTML page (.html)"},
        RefusalCase{"titleWithLineBreak",
                    {"--title", "two\nlines", "-o", "OUT.html"},
                    "--title takes a line of text without control characters"},
        // Every given title is checked, an empty one too, and a title is one line of UTF-8.
        RefusalCase{"emptyTitleForGlb",
                    {"--title", "", "-o", "OUT.glb"},
                    "--title is for the HTML page (.html)"},
        RefusalCase{"emptyTitleForHtml",
                    {"--title", "", "-o", "OUT.html"},
                    "--title takes a line of text, not an empty one (without --title the page "
                    "takes the file's name)"},
        RefusalCase{"titleWithLineSeparator",
                    {"--title", "two\xe2\x80\xa8lines", "-o", "OUT.html"},
                    "--title takes a line of text without control characters or line breaks: "
                    "\"two\\u2028lines\""},
        RefusalCase{"titleWithParagraphSeparator",
                    {"--title", "two\xe2\x80\xa9lines", "-o", "OUT.html"},
                    "line breaks: \"two\\u2029lines\""},
        RefusalCase{"titleWithNextLine",
                    {"--title", "two\xc2\x85lines", "-o", "OUT.html"},
                    "line breaks: \"two\\u0085lines\""},
        RefusalCase{"titleNotUtf8",
                    {"--title", "caf\xe9", "-o", "OUT.html"},
                    "--title takes UTF-8 text: \"caf\\xe9\" is not"},
        RefusalCase{"titleOverlongUtf8",
                    {"--title",
                     "a\xc0\xaf"
                     "b",
                     "-o", "OUT.html"},
                    "--title takes UTF-8 text: \"a\\xc0\\xafb\" is not"},
        RefusalCase{"titleSurrogate",
                    {"--title", "a\xed\xa0\x80", "-o", "OUT.html"},
                    "--title takes UTF-8 text: \"a\\xed\\xa0\\x80\" is not"},
        RefusalCase{"titleCutUtf8",
                    {"--title", "a\xe2\x80", "-o", "OUT.html"},
                    "--title takes UTF-8 text: \"a\\xe2\\x80\" is not"},
        // Any value shown in a refusal has its line breaks escaped.
        RefusalCase{"levelWithLineSeparator",
                    {"--level", "3\xe2\x80\xa8", "-o", "OUT.ply"},
                    "bad value \"3\\u2028\" for --level: it takes a whole number from 1 to 20"},
        RefusalCase{"titleWithoutValue",
                    {"-o", "OUT.html", "--title"},
                    "--title needs a value: a line of text"},
        RefusalCase{"smoothAndFlat",
                    {"--smooth", "--flat", "-o", "OUT.html"},
                    "--smooth and --flat both choose the shading; give one of them"},
        RefusalCase{"viewForGlb",
                    {"--view", "0,0,2", "-o", "OUT.glb"},
                    "--view is for the HTML page (.html)"},
        RefusalCase{
            "turnForObj", {"--turn", "-o", "OUT.obj"}, "--turn is for the HTML page (.html)"},
        RefusalCase{"viewLatitude",
                    {"--view", "91,0,2", "-o", "OUT.html"},
                    "bad value \"91,0,2\" for --view: it takes LAT,LON,ALTITUDE: latitude -90 to "
                    "90, longitude -180 to 180, altitude 0.01 to 99 radii above the surface"},
        RefusalCase{"viewLongitude", {"--view", "0,-180.5,2", "-o", "OUT.html"}, "\"0,-180.5,2\""},
        RefusalCase{"viewTwoNumbers", {"--view", "10,20", "-o", "OUT.html"}, "\"10,20\""},
        RefusalCase{"viewFourNumbers", {"--view", "1,2,3,4", "-o", "OUT.html"}, "\"1,2,3,4\""},
        RefusalCase{"viewNotNumbers", {"--view", "north,0,2", "-o", "OUT.html"}, "\"north,0,2\""},
        RefusalCase{"viewHex", {"--view", "0,0x10,2", "-o", "OUT.html"}, "\"0,0x10,2\""},
        RefusalCase{"viewNegativeAltitude", {"--view", "0,0,-2", "-o", "OUT.html"}, "\"0,0,-2\""},
        // The altitude counts in the radius's units: 0.005 radii is below the page's lowest.
        RefusalCase{"viewBelowLowest",
                    {"--radius", "1000", "--view", "0,0,5", "-o", "OUT.html"},
                    "bad value \"0,0,5\" for --view"},
        RefusalCase{"viewAboveHighest",
                    {"--view", "0,0,100", "-o", "OUT.html"},
                    "bad value \"0,0,100\" for --view"},
        RefusalCase{"htmlAtlasMissing",
                    {"--atlas", "ATLASmissing.bmp", "-o", "OUT.html"},
                    "missing.bmp: No such file or directory",
                    false},
        RefusalCase{
            "objWireForHtml", {"--obj-wire", "-o", "OUT.html"}, "--obj-wire is for OBJ (.obj)"},
        RefusalCase{"plyWithAtlas",
                    {"--atlas", "ATLASmissing.bmp", "-o", "OUT.ply"},
                    "a PLY file holds no picture"},
        RefusalCase{"plyWithFrom",
                    {"--from", "ATLASmissing.png", "-o", "OUT.ply"},
                    "a PLY file holds no picture"},
        RefusalCase{"plyWithTiles",
                    {"--tiles", "ATLASmissing.orbtiles", "-o", "OUT.ply"},
                    "a PLY file holds no picture"},
        RefusalCase{
            "tilesAndFrom",
            {"--tiles", "ATLASmissing.orbtiles", "--from", "ATLASmissing.png", "-o", "OUT.glb"},
            "both give the atlas"},
        // Below 1e-22 the single-precision mesh has positions that are not finite at some level.
        RefusalCase{"radiusBelowTheSmallest",
                    {"--smooth", "--radius", "9e-23", "-o", "OUT.obj"},
                    "bad value \"9e-23\" for --radius: it takes a number from 1e-22 to 1e6"},
        RefusalCase{"radiusSmallestFloat",
                    {"--radius", "1e-45", "-o", "OUT.gltf"},
                    "bad value \"1e-45\" for --radius: it takes a number from 1e-22 to 1e6"}),
    [](const auto& test) { return std::string(test.param.name); });

// Both test sources have a LimitCase, with different fields. The unnamed namespace around each
// keeps them separate types when the two are linked into one program.
struct LimitCase {
    const char* name;
    // Width and height alike, so the declared pixel count is its square.
    std::int32_t side;
    const char* reason;
};

void PrintTo(const LimitCase& limit, std::ostream* out) {
    *out << limit.name;
}

class SameLimits : public ::testing::TestWithParam<LimitCase> {};

// Every path a user's picture takes refuses the file with the same reason, before allocating
// for it: the export's --atlas and --from, and make_atlas --from.
TEST_P(SameLimits, OnEveryPathAPictureTakes) {
    const LimitCase& c = GetParam();
    const std::string folder = scratchFolder(std::string("limits_") + c.name);
    // The one file this test writes itself. Its name and folder are part of the exact message
    // expected from make_atlas.
    const std::string bomb = folder + "bomb.bmp";
    ASSERT_TRUE(writeFile(bomb, polyorbtest::runLengthBomb(c.side)));
    // Both options aim at the same b.glb. They can share it because a refused run must leave
    // nothing there, which the listing at the end confirms for all three runs together.
    for (const char* option : {"--atlas", "--from"}) {
        const RunResult result = runExport({option, bomb, "-o", folder + "b.glb"});
        // The call flag stays false: the options are well formed and the fault is in the picture,
        // so no usage line may follow.
        expectRefused(result, "cannot use the atlas " + bomb + ": " + c.reason);
    }
    const RunResult made = run({MAKE_ATLAS_PATH, "--from", bomb, folder + "atlas.bmp"});
    // make_atlas has its own status and its own opening words, but the text after the file's path
    // must be the same as the export's. That shared part is what keeps the two tools from drifting
    // into different limits.
    EXPECT_EQ(made.exitStatus, 1);
    // Stricter than the export's check: the whole of standard error is compared, so an additional
    // word or line fails here.
    EXPECT_EQ(made.standardError, "make_atlas: cannot read " + bomb + ": " + c.reason + "\n");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"bomb.bmp"});
}

// 12000 x 12000 is 144000000 pixels, under the cap of 240000000, so that picture must be refused
// by the other rule, which weighs the declared size against the bytes in the file. 16383 x 16383
// is 268402689 and goes over the cap itself. The figure 265984 belongs to the file made for side
// 12000, so a change to runLengthBomb can change it.
INSTANTIATE_TEST_SUITE_P(
    RunLengthBombs, SameLimits,
    ::testing::Values(
        LimitCase{"underTheCap", 12000,
                  "declares 12000x12000 pixels, more than its bytes can hold (at most 265984)"},
        LimitCase{"overTheCap", 16383,
                  "declares 16383x16383 pixels, more than the 240000000 a picture may have"}),
    [](const auto& test) { return std::string(test.param.name); });

// One kind of input that is no picture. The maker is a plain function pointer, which a lambda
// converts to only when it captures nothing, so a maker has to get all it needs from the path.
struct ReasonCase {
    const char* name;
    // Makes the file at path and returns the shell words that run before the program, with the
    // path as $0 (a writer for a FIFO), or "" when none.
    bool (*make)(const std::string& path);
    // A writer for a FIFO has to end in & to run in the background. Opening a FIFO for writing
    // waits until somebody opens it for reading, so in the foreground it would hold up the shell
    // before the tool ever started.
    const char* writer;
    const char* reason;
};

void PrintTo(const ReasonCase& c, std::ostream* out) {
    *out << c.name;
}

class SameReasons : public ::testing::TestWithParam<ReasonCase> {};

// What is no picture is refused with the same true reason as an atlas of the export (--atlas) as
// an equirectangular picture (--from) and by make_atlas --from; a FIFO is read as its writer
// writes it, as a pipe is.
TEST_P(SameReasons, OnEveryPathAPictureTakes) {
    const ReasonCase& c = GetParam();
    const std::string folder = scratchFolder(std::string("reasons_") + c.name);
    // The case is recognised by its name, so renaming it in the table would send it to in.bmp, a
    // file its maker does not create. Every other case uses in.bmp whatever it holds, which means
    // that the extension cannot be what gets it refused.
    const std::string path = std::string(c.name) == "emptyDevice" ? "/dev/null" : folder + "in.bmp";
    ASSERT_TRUE(c.make(path));
    // Listed after the maker has run, so in.bmp is counted, be it a file, a folder or a FIFO. For
    // the device the list is empty and has to stay so.
    const std::vector<std::string> before = namesIn(folder);
    // Starts a new writer for each run, because what goes through a FIFO can be read just once.
    // Three runs of a FIFO case need three writers.
    const auto withWriter = [&](std::vector<std::string> command) {
        // After the script, sh takes the next word as $0 and the rest as "$@", so the writer gets
        // the path and exec gets the tool with its arguments. For fifoOfText the script reads:
        // echo words > "$0" & exec "$@". With no writer just the exec is left. As exec replaces
        // the shell, the exit status that run sees is the tool's own.
        std::vector<std::string> shell = {"/bin/sh", "-c", std::string(c.writer) + " exec \"$@\"",
                                          path};
        shell.insert(shell.end(), command.begin(), command.end());
        return run(shell);
    };
    // The part of the message both tools must agree on. They differ in the words before it alone.
    const std::string line = path + ": " + c.reason;
    for (const char* option : {"--atlas", "--from"}) {
        expectRefused(withWriter({EXPORT_TOOL_PATH, option, path, "-o", folder + "out.glb"}),
                      "cannot use the atlas " + line);
    }
    const RunResult made = withWriter({MAKE_ATLAS_PATH, "--from", path, folder + "atlas.bmp"});
    EXPECT_EQ(made.exitStatus, 1);
    EXPECT_EQ(made.standardError, "make_atlas: cannot read " + line + "\n");
    // Three refused runs later the folder must hold what it held before, so neither out.glb nor
    // atlas.bmp may have appeared.
    EXPECT_EQ(namesIn(folder), before);
}

// The start value is fixed, so each run of the test sees the same 4096 bytes and a failure can be
// repeated.
bool randomBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes(4096);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of a generator that wraps at 32 bits repeat
        // quickly: its lowest byte comes round again after at most 256 steps.
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    // A PNG starts with 0x89, a JPEG with 0xFF and a BMP with the letter B. Setting the byte by
    // hand keeps the case valid even if the start value or the generator is changed.
    bytes[0] = 0x17;  // no picture's first byte
    return writeFile(path, bytes);
}

// The two empty cases and fifoOfNothing must give the same reason although they reach it
// differently: a file of no bytes, a device that is at its end at once, and a FIFO that the
// shell's empty command opens and closes without writing. The folder case can be opened but not
// read, so its reason is the system's own text.
INSTANTIATE_TEST_SUITE_P(
    Files, SameReasons,
    ::testing::Values(
        ReasonCase{"randomBytes", randomBytes, "", "not a PNG, JPEG or BMP picture"},
        ReasonCase{"text",
                   [](const std::string& path) {
                       // Seven bytes, one fewer than a PNG signature has, so this case also covers
                       // a file too short to be compared with a whole signature.
                       return writeFile(path, {'a', ' ', 'n', 'o', 't', 'e', '\n'});
                   },
                   "", "not a PNG, JPEG or BMP picture"},
        ReasonCase{"folder",
                   [](const std::string& path) { return std::filesystem::create_directory(path); },
                   "", "Is a directory"},
        ReasonCase{"empty", [](const std::string& path) { return writeFile(path, {}); }, "",
                   "an empty file"},
        ReasonCase{"emptyDevice", [](const std::string&) { return true; }, "", "an empty file"},
        ReasonCase{"fifoOfText",
                   [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; },
                   "echo words > \"$0\" &", "not a PNG, JPEG or BMP picture"},
        ReasonCase{"fifoOfNothing",
                   [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; },
                   ": > \"$0\" &", "an empty file"}),
    [](const auto& test) { return std::string(test.param.name); });

// These cases use absolute paths outside any scratch folder, since the point is a place where no
// file can be made.
struct UnwritableCase {
    const char* name;
    std::string output;
    std::string folder;  // the folder named in the refusal
};

void PrintTo(const UnwritableCase& unwritable, std::ostream* out) {
    *out << unwritable.name;
}

class Unwritable : public ::testing::TestWithParam<UnwritableCase> {};

// /proc takes no new file, not even from root, for whom permission bits do not count. The
// refusal names the folder, before the mesh is built or the atlas read.
TEST_P(Unwritable, RefusesAndLeavesNoFile) {
    // Both kinds of folder are expected to give the same system text: one does not exist, and the
    // other knows no entry of that name and will not make one. The call itself is well formed, so
    // no usage line is expected.
    expectRefused(
        runExport({"--smooth", "-o", GetParam().output}),
        "cannot create a file in folder " + GetParam().folder + ": No such file or directory");
    // The path is asked for directly instead of comparing listings: the missing folder has none,
    // and the entries of /proc come and go with the processes on the machine.
    EXPECT_FALSE(std::filesystem::exists(GetParam().output));
}

// The missing folder must really be absent from the machine that runs this, hence its unlikely
// name. The other two rows count on Linux's /proc. The four formats with their own file types are
// spread over the rows, so the check is shown not to depend on one of them.
INSTANTIATE_TEST_SUITE_P(
    Paths, Unwritable,
    ::testing::Values(
        UnwritableCase{"missingFolderGlb", "/nonexistent-polyorb-folder/s.glb",
                       "/nonexistent-polyorb-folder"},
        UnwritableCase{"missingFolderObj", "/nonexistent-polyorb-folder/s.obj",
                       "/nonexistent-polyorb-folder"},
        UnwritableCase{"readOnlyFolderGltf", "/proc/polyorb-export-test.gltf", "/proc"},
        UnwritableCase{"readOnlyFolderPly", "/proc/polyorb-export-test.ply", "/proc"}),
    [](const auto& test) { return std::string(test.param.name); });

// A .gltf or .obj names its picture after itself: an output named like the picture the atlas comes
// from would replace it.
struct OwnPictureCase {
    // Also part of the scratch folder's name, behind "own_", so that these folders stay apart from
    // those of the other suites.
    const char* name;
    const char* picture;                 // in the test folder
    std::vector<std::string> arguments;  // "PICTURE" and "OUT" stand for paths there
};

void PrintTo(const OwnPictureCase& c, std::ostream* out) {
    *out << c.name;
}

class OwnPicture : public ::testing::TestWithParam<OwnPictureCase> {};

// Each row makes the export's companion picture fall on the input picture. A refusal alone would
// not prove enough, so the bytes and the listing are checked after it.
TEST_P(OwnPicture, IsNeverReplaced) {
    const OwnPictureCase& c = GetParam();
    const std::string folder = scratchFolder(std::string("own_") + c.name);
    const std::string picture = folder + c.picture;
    // 4 x 2 x 3 is 24, the number of bytes passed, each 200. The row with earth.jpg gets the same
    // PNG bytes under that name, so in these tests it is the file's name that makes the clash, not
    // its format.
    ASSERT_TRUE(writeFile(picture, encodePng(4, 2, 3, std::vector<std::uint8_t>(24, 200))));
    const std::vector<std::uint8_t> before = readBytes(picture);
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments) {
        // PICTURE must match the whole argument, while OUT is a prefix. Unlike in the Refusal
        // tests, no "sphere" is put in: OUTearth.gltf becomes earth.gltf in the folder, beside the
        // picture.
        if (argument == "PICTURE") {
            argument = picture;
        } else if (argument.rfind("OUT", 0) == 0) {
            argument = folder + argument.substr(3);
        }
    }
    expectRefused(runExport(arguments), "is the picture the atlas comes from; not replaced");
    // The listing below could not tell a replaced picture from the old one, as both have the same
    // name. The comparison of bytes can.
    EXPECT_EQ(readBytes(picture), before);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{c.picture});
}

// The middle row spells the output ./earth.obj, so its picture would be ./earth.png: another
// string than the input's path but the same file. Comparing the paths as plain text would miss it.
// The last row adds --jpeg, which makes the companion a .jpg and so brings it onto earth.jpg.
INSTANTIATE_TEST_SUITE_P(
    Formats, OwnPicture,
    ::testing::Values(
        OwnPictureCase{"gltfAtlas", "earth.png", {"--atlas", "PICTURE", "-o", "OUTearth.gltf"}},
        OwnPictureCase{"objFrom", "earth.png", {"--from", "PICTURE", "-o", "OUT./earth.obj"}},
        OwnPictureCase{"gltfJpeg",
                       "earth.jpg",
                       {"--atlas", "PICTURE", "--jpeg", "90", "-o", "OUTearth.gltf"}}),
    [](const ::testing::TestParamInfo<OwnPictureCase>& c) { return std::string(c.param.name); });

TEST(UnwritableTarget, AFolderInTheWayLeavesNoTemporaryFile) {
    const std::string folder = scratchFolder("folderInTheWay");
    // The folder takes the exact name of the output. Its parent can still be written to, so the
    // refusal comes from placing the finished file and not from the earlier check of the folder.
    std::filesystem::create_directory(folder + "sphere.glb");
    expectRefused(runExport({"-o", folder + "sphere.glb"}),
                  "cannot write " + folder + "sphere.glb: Is a directory");
    // The folder in the way is the one entry allowed, which rules out a temporary file beside it.
    // The next check rules out one inside it.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"sphere.glb"});
    EXPECT_TRUE(std::filesystem::is_empty(folder + "sphere.glb"));
}

// The three files of a .gltf go together: when the picture cannot be placed, the earlier
// export stays whole and no new .bin appears beside it.
TEST(UnwritableTarget, AllFilesOrNone) {
    const std::string folder = scratchFolder("allOrNone");
    // Three bytes play the earlier export. They are no valid glTF, which does not matter here: all
    // that counts is that they are still the same afterwards.
    ASSERT_TRUE(writeFile(folder + "sphere.gltf", {'o', 'l', 'd'}));
    // A folder cannot be replaced by a file, so the picture is the one of the three that cannot be
    // placed.
    std::filesystem::create_directory(folder + "sphere.png");
    expectRefused(runExport({"-o", folder + "sphere.gltf"}), "sphere.png");
    // A sphere.bin would show up in this list. The extra parentheses are needed because the
    // preprocessor would otherwise split the macro's argument at the comma between the two names.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"sphere.gltf", "sphere.png"}));
    EXPECT_EQ(readText(folder + "sphere.gltf"), "old");
}

TEST(WrittenFile, ReplacesAnEarlierExportWithTheUsualPermissions) {
    const std::string folder = scratchFolder("replace");
    // ASSERT, since the size read next would mean nothing without a finished first export.
    ASSERT_EQ(runExport({"--level", "2", "-o", folder + "sphere.ply"}).exitStatus, 0);
    const std::size_t levelTwoSize = readBytes(folder + "sphere.ply").size();
    const RunResult result = runExport({"--level", "5", "-o", folder + "sphere.ply"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"sphere.ply"});
    // Level 5 has to give a larger file than level 2. That shows that the second run's content is
    // in place, which the name alone could not.
    EXPECT_GT(readBytes(folder + "sphere.ply").size(), levelTwoSize);

    // The mask can be read only by setting a new one, so it is set to 0 and put back at once. It
    // belongs to the whole process: a file created between the two calls, by another thread for
    // instance, would get wider permissions. The exports above ran before this, under the mask
    // they inherited.
    const mode_t mask = umask(0);
    umask(mask);
    // The word struct is needed here because stat is also the name of the function called on the
    // next line.
    struct stat status {};
    ASSERT_EQ(stat((folder + "sphere.ply").c_str(), &status), 0);
    // The lower nine bits are compared, without those for the file's type. With a mask of 022 the
    // result must be 0644, as for any file created in the ordinary way.
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "not the private mode of a temporary file";
}

// Wherever --help stands and whatever else is wrong on the line.
TEST(Help, GoesToStandardOutputWithStatusZero) {
    // The later calls each contain something that would be refused by itself: a level of 0, the
    // unknown option --colour, or an .stl output. Help has to win whether it stands before or
    // after the fault, so the tool cannot stop at the first bad argument it meets.
    const std::vector<std::vector<std::string>> calls = {{"--help"},
                                                         {"-h"},
                                                         {"--help", "--level", "0"},
                                                         {"--level", "0", "--help"},
                                                         {"--colour", "-h"},
                                                         {"-o", "a.stl", "--obj-wire", "--help"}};
    for (const std::vector<std::string>& call : calls) {
        // The call's words joined into one string, so that a failure says which of the calls it
        // was.
        std::string help;
        for (const std::string& argument : call) {
            help += " " + argument;
        }
        const RunResult result = runExport(call);
        EXPECT_EQ(result.exitStatus, 0) << help;
        EXPECT_EQ(result.standardError, "") << help;
        // Help begins with the same line that a refused call ends with, and more text may follow,
        // so this is a test of the start and not of the whole.
        EXPECT_EQ(result.standardOutput.rfind(usageLine, 0), 0u) << result.standardOutput;
        for (const char* option :
             {"--level", "--smooth", "--radius", "--atlas", "--from", "--no-wire", "-o"}) {
            EXPECT_NE(result.standardOutput.find(option), std::string::npos) << option;
        }
    }
}

// A value is taken as it is, even one that starts with a dash, and the extension chooses the
// format in upper case too.
TEST(OutputName, IsTakenAsGivenWhateverItStartsWithOrItsCase) {
    const std::string folder = scratchFolder("dash");
    for (const char* name : {"-dash.glb", "--two.ply", "LOUD.GLB", "Mixed.Ply"}) {
        // The shell changes into the folder first, so the tool gets the bare name and sees the
        // leading dash; with the folder in front, the argument would begin with the path. The tool
        // is started after that change, so a path relative to the test's own directory would not
        // lead to it.
        const RunResult result = run({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" -o \"$2\"", folder,
                                      EXPORT_TOOL_PATH, name});
        EXPECT_EQ(result.exitStatus, 0) << name << ": " << result.standardError;
        const std::vector<std::uint8_t> bytes = readBytes(folder + name);
        // The min keeps the range inside the data when the file is missing or shorter than four
        // bytes. The comparison below then fails in the normal way instead of reading past the
        // end.
        const std::string start(bytes.begin(),
                                bytes.begin() + std::min<std::size_t>(4, bytes.size()));
        const std::string lower = [&] {
            std::string text = name;
            for (char& c : text) {
                // The cast to unsigned char comes first because tolower is undefined for negative
                // values other than EOF, and a plain char may be negative.
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return text;
        }();
        // The first bytes tell which format was really written: binary glTF opens with glTF, and
        // PLY with ply and a newline. LOUD.GLB is lowered to loud.glb and so must start with glTF,
        // while Mixed.Ply must start with ply.
        EXPECT_EQ(start, lower.find(".glb") != std::string::npos ? "glTF" : "ply\n") << name;
    }
}

TEST(Version, IsTheProjectsOnStandardOutput) {
    const RunResult result = runExport({"--version"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    // The whole output is compared, so the version stands alone on its line. The number comes from
    // the project's header, so a new version needs no change in this test.
    EXPECT_EQ(result.standardOutput, std::string("polyorb-export ") + polyorb::version + "\n");
}

}  // namespace
