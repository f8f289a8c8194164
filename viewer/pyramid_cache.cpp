/*
 * Finds or builds the tile pyramid that stands for a picture in the user's cache folder.
 * cachedPyramidOf gets the folder, derives candidate names from the picture's path, size and
 * modification time, and looks at each in turn: a matching pyramid is reused, a free name is built
 * on, and anything else is passed over. Failures travel as one line of text in the failure
 * argument, which outer functions prefix with the picture's name.
 */
#include "pyramid_cache.h"

#include <polyorb/version.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "gdal_picture.h"
#include "load_picture.h"
#include "option_table.h"
#include "output_files.h"
#include "output_platform.h"
#include "progress.h"
#include "tile_pyramid.h"

namespace polyorb {

namespace {

// FNV-1a, 64 bits: a name, not a proof; what a file holds is checked before it is reused.
uint64_t hashOf(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    }
    return hash;
}

// A folder made 0700 where nothing is; false with the reason when it cannot be, or is no folder.
bool makeFolder(const std::string& path, std::string& failure) {
    // An existing entry is accepted for now, since mkdir reports EEXIST for a file as well as for
    // a folder; the stat below tells them apart. It follows links, so a link to a folder will do.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        failure =
            "cannot make the cache folder " + printableText(path) + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        failure = "the cache folder " + printableText(path) + " is no folder";
        return false;
    }
    return true;
}

std::string viewerGenerator() {
    return std::string("polyorb ") + version;
}

// The pyramid this viewer built for the picture at this name, as far as its file tells.
bool holdsPyramidOf(const std::string& path, const std::string& name, const std::string& picture,
                    int64_t width, int64_t height) {
    TilePyramidFile file;
    std::string ignored;
    if (!file.open(path, ignored)) {
        return false;
    }
    // The name recorded inside must equal the name looked up, so a pyramid copied here from
    // another cache name does not match. For the generator only the prefix "polyorb " counts, so a
    // pyramid built by another version of the viewer is still reused.
    const PyramidInfo& info = file.info();
    return info.name == name && info.source == fileNameOf(picture) && info.sourceWidth == width &&
           info.sourceHeight == height && info.generator.rfind("polyorb ", 0) == 0;
}

// A regular file (SQLite would wait on a pipe) holding that pyramid.
bool reusable(const std::string& path, const std::string& name, const std::string& picture,
              int64_t width, int64_t height) {
    struct stat status {};
    // lstat does not follow links, so a symbolic link is turned down even when it leads to a
    // matching pyramid. The cheap type test comes first, so nothing but a regular file is opened.
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           holdsPyramidOf(path, name, picture, width, height);
}

// Builds the pyramid at path, where nothing was: placed only when whole and only where nothing
// has appeared since.
bool buildAt(const std::string& path, const std::string& name, const std::string& picture,
             int64_t width, int64_t height, std::string& failure) {
    installOutputSignalHandling();
    OutputPlan plan("polyorb");
    const ReplaceRule keepAll = [](const std::string& there) {
        return printableText(there) + " appeared in the cache meanwhile; not replaced";
    };
    // The rule is asked about a file already at the path and answers with a refusal, so the file
    // there is kept and its text becomes the reason.
    if (plan.add(path, keepAll, false, failure) != TargetCheck::ready) {
        return false;
    }
    const std::string temporary = plan.namedTemporary(path, failure);
    if (temporary.empty()) {
        return false;
    }
    // A picture within both limits gets here only because no atlas is made of its kind, so the
    // size alone selects the wording: 9000x4000 names the atlas limit, 4000x2000 the file format.
    const std::string why =
        width > largestAtlasWidth || height > largestAtlasHeight
            ? "more than one " + std::to_string(largestAtlasWidth) + "x" +
                  std::to_string(largestAtlasHeight) + " atlas keeps"
            : std::string("a GeoTIFF or GDAL mosaic, which only a pyramid shows");
    std::fprintf(stderr, "polyorb: building the tile pyramid of %s (%lldx%lld, %s) into %s\n",
                 printableText(picture).c_str(), static_cast<long long>(width),
                 static_cast<long long>(height), why.c_str(), printableText(path).c_str());
    Progress progress("polyorb");
    PyramidOptions options;
    options.generator = viewerGenerator();
    // The && matters: the temporary is put in place only after makePyramidFile has succeeded. The
    // progress display is finished on either outcome.
    const bool built =
        makePyramidFile(picture, temporary, name, options, failure,
                        [&](const std::string& step, double done) { progress.show(step, done); }) &&
        plan.write({{path, {}, true}}, failure);
    progress.finish();
    return built;
}

}  // namespace

bool tooLargeForOneAtlas(const std::string& picture, int64_t& width, int64_t& height) {
    // One side over its limit is enough: 8192x4096 still fits, 8193x4096 does not. The limits are
    // compared only once the header has been read, so width and height are set by then.
    return readDeclaredSize(picture, width, height) &&
           (width > largestAtlasWidth || height > largestAtlasHeight);
}

bool gdalPictureSize(const std::string& picture, int64_t& width, int64_t& height,
                     std::string& failure) {
    if (!readGdalSize(gdalModulePath(), picture, width, height, failure)) {
        failure = "cannot read " + printableText(picture) + ": " + failure;
        return false;
    }
    return true;
}

std::string pyramidCacheFolder(std::string& failure) {
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    std::string root;
    // A relative or empty XDG_CACHE_HOME counts as unset and falls through to HOME.
    if (cacheHome != nullptr && cacheHome[0] == '/') {
        root = cacheHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            failure = "no cache folder: neither XDG_CACHE_HOME nor HOME is an absolute path";
            return "";
        }
        root = std::string(home) + "/.cache";
    }
    const std::string folder = root + "/polyorb";
    // mkdir makes one level at a time, so the root has to come before the folder inside it.
    if (!makeFolder(root, failure) || !makeFolder(folder, failure)) {
        return "";
    }
    return folder;
}

std::string pyramidCacheName(const std::string& picture, int attempt) {
    struct stat status {};
    std::error_code error;
    // Resolving links first gives the same name to a picture however it is reached.
    const std::filesystem::path absolute = std::filesystem::canonical(picture, error);
    if (error || ::stat(absolute.c_str(), &status) != 0) {
        return "";
    }
    // A picture edited, moved or touched gets a new key and so a new pyramid; the old file is not
    // removed here. The line breaks keep neighbouring fields from running together, and the
    // nanoseconds tell apart two saves within one second.
    const std::string key =
        std::string(tilingName) + '\n' + absolute.string() + '\n' + std::to_string(status.st_size) +
        '\n' + std::to_string(status.st_mtim.tv_sec) + '.' + std::to_string(status.st_mtim.tv_nsec);
    // Sixteen hex digits, zero-padded by the format, and the terminating null.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hashOf(key)));
    return std::string(hex) + (attempt > 0 ? "-" + std::to_string(attempt) : "") + ".orbtiles";
}

std::string cachedPyramidOf(const std::string& picture, int64_t width, int64_t height,
                            std::string& failure) {
    const std::string refusal = "cannot show " + printableText(picture) + " through a pyramid: ";
    const std::string folder = pyramidCacheFolder(failure);
    if (folder.empty()) {
        failure = refusal + failure;
        return "";
    }
    // A pass ends in a return unless the name is taken by something that is not this picture's
    // pyramid; only then is the next suffix tried.
    for (int attempt = 0; attempt < pyramidCacheAttempts; ++attempt) {
        const std::string name = pyramidCacheName(picture, attempt);
        if (name.empty()) {
            failure = "cannot read " + printableText(picture) + ": " + std::strerror(errno);
            return "";
        }
        const std::string path = folder + "/" + name;
        struct stat status {};
        // With lstat a dangling link counts as a taken name, not as a free one. Only ENOENT means
        // free; another error, such as a denied search, ends the attempt instead of starting a
        // build.
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                failure =
                    refusal + "cannot look at " + printableText(path) + ": " + std::strerror(errno);
                return "";
            }
            // Another viewer may have placed the same pyramid there meanwhile.
            const bool built = buildAt(path, name, picture, width, height, failure) ||
                               reusable(path, name, picture, width, height);
            return built ? path : "";
        }
        if (reusable(path, name, picture, width, height)) {
            return path;
        }
    }
    // With ten attempts the names quoted run from the one without a suffix to the one ending in
    // "-9".
    failure = refusal + "the " + std::to_string(pyramidCacheAttempts) + " names " +
              printableText(folder) + " has for it (" + pyramidCacheName(picture, 0) + " to " +
              pyramidCacheName(picture, pyramidCacheAttempts - 1) +
              ") hold other files, left as they are";
    return "";
}

}  // namespace polyorb
