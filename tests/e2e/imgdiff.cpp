// Compares two PNG screenshots (see ImageCompare.h): passes when at most `maxBadFraction` of the pixels
// differ by more than `threshold` in any channel and no pixel of a strict region does (the regions
// file: one "X Y WIDTH HEIGHT NAME" a line, pixels from the top left). Writes a picture of the
// differences next to the actual image on failure.
//   inkstride-imgdiff EXPECTED ACTUAL [threshold=24] [maxBadFraction=0.005] [--strict REGIONS_FILE]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ImageCompare.h"
#include "engine/render/Image.h"

// Takes the option out of the arguments first, so that what remains is purely positional, then
// loads the regions and both pictures, checks that they fit together, and hands them to compare()
// and passes(). The checks must come before the comparison, which indexes both pixel buffers with
// a single width and height. The exit code is 2 for wrong usage, 1 for unreadable or mismatched
// input as well as for a failed comparison, and 0 for a pass.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string regionsFile;
    // The option may stand anywhere: "a.png --strict r.txt b.png 30" becomes "a.png b.png 30", so
    // the indices used below still hold.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--strict" && i + 1 < args.size()) {
            regionsFile = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s EXPECTED ACTUAL [threshold] [maxBadFraction] [--strict REGIONS_FILE]\n",
                     argv[0]);
        return 2;
    }
    // The threshold itself still counts as equal: with 24, a channel that is off by 24 passes and
    // one off by 25 differs.
    const int threshold = args.size() > 2 ? std::atoi(args[2].c_str()) : 24;
    const double maxBad = args.size() > 3 ? std::atof(args[3].c_str()) : 0.005;
    std::vector<imagecompare::Region> regions;
    if (!regionsFile.empty()) {
        std::ifstream in(regionsFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read the regions %s\n", regionsFile.c_str());
            return 1;
        }
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), error;
        auto parsed = imagecompare::parseRegions(text, error);
        // One malformed line rejects the whole file, and the message carries its line number.
        if (!parsed) {
            std::fprintf(stderr, "%s: %s\n", regionsFile.c_str(), error.c_str());
            return 1;
        }
        regions = std::move(*parsed);
    }
    engine::Image expected, actual;
    if (!expected.initWithFile(args[0])) {
        std::fprintf(stderr, "cannot read the reference %s: %s\n", args[0].c_str(), expected.getError().c_str());
        return 1;
    }
    if (!actual.initWithFile(args[1])) {
        std::fprintf(stderr, "cannot read the screenshot %s: %s\n", args[1].c_str(), actual.getError().c_str());
        return 1;
    }
    if (expected.getWidth() != actual.getWidth() || expected.getHeight() != actual.getHeight()) {
        std::fprintf(stderr, "size differs: reference %dx%d, screenshot %dx%d\n", expected.getWidth(),
                     expected.getHeight(), actual.getWidth(), actual.getHeight());
        return 1;
    }
    // The parser does not know the picture's size, so the bounds are checked here. Pixels beyond
    // the edge are never visited, so a region lying wholly outside would count nothing and could
    // never fail. Touching the edge is allowed: x 1900 with width 20 fits a picture 1920 wide,
    // width 21 does not.
    for (const imagecompare::Region& region : regions) {
        if (region.x + region.width > expected.getWidth() || region.y + region.height > expected.getHeight()) {
            std::fprintf(stderr, "%s: region %s reaches beyond the %dx%d picture\n", regionsFile.c_str(),
                         region.name.c_str(), expected.getWidth(), expected.getHeight());
            return 1;
        }
    }
    const imagecompare::Result result = imagecompare::compare(
        expected.getPixels(), actual.getPixels(), expected.getWidth(), expected.getHeight(), threshold, regions);
    std::printf("%zu of %zu pixels differ by more than %d (%.4f%%), largest difference %d\n", result.differing,
                result.pixels, threshold,
                static_cast<double>(result.differing) * 100.0 / static_cast<double>(result.pixels), result.largest);
    for (size_t r = 0; r < regions.size(); ++r) {
        if (result.differingInRegion[r] > 0)
            std::printf("text region %s: %zu pixels differ, none may\n", regions[r].name.c_str(),
                        result.differingInRegion[r]);
    }
    if (!imagecompare::passes(result, maxBad)) {
        engine::Image d;
        d.initWithPixels(expected.getWidth(), expected.getHeight(), result.marks);
        // The suffix is added to the full name, so shot.png gives shot.png.diff.png. If saving
        // fails, only the message is missing; the exit code stays 1.
        std::string out = args[1] + ".diff.png";
        if (d.saveToPNG(out)) std::printf("differences: %s\n", out.c_str());
        return 1;
    }
    return 0;
}
