// Compares two PNG screenshots: passes when at most `maxBadFraction` of the pixels differ by more than
// `threshold` in any channel. Writes a picture of the differences next to the actual image on failure.
//   inkstride-imgdiff EXPECTED ACTUAL [threshold=24] [maxBadFraction=0.005]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/Image.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s EXPECTED ACTUAL [threshold] [maxBadFraction]\n", argv[0]);
        return 2;
    }
    int threshold = argc > 3 ? std::atoi(argv[3]) : 24;
    double maxBad = argc > 4 ? std::atof(argv[4]) : 0.005;
    engine::Image expected, actual;
    if (!expected.initWithFile(argv[1])) {
        std::fprintf(stderr, "cannot read the reference %s: %s\n", argv[1], expected.getError().c_str());
        return 1;
    }
    if (!actual.initWithFile(argv[2])) {
        std::fprintf(stderr, "cannot read the screenshot %s: %s\n", argv[2], actual.getError().c_str());
        return 1;
    }
    if (expected.getWidth() != actual.getWidth() || expected.getHeight() != actual.getHeight()) {
        std::fprintf(stderr, "size differs: reference %dx%d, screenshot %dx%d\n", expected.getWidth(),
                     expected.getHeight(), actual.getWidth(), actual.getHeight());
        return 1;
    }
    const auto& a = expected.getPixels();
    const auto& b = actual.getPixels();
    std::vector<uint8_t> diff(a.size(), 0);
    size_t bad = 0, pixels = a.size() / 4;
    int worst = 0;
    for (size_t i = 0; i < pixels; ++i) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a[i * 4 + c]) - int(b[i * 4 + c])));
        worst = std::max(worst, d);
        if (d > threshold) {
            ++bad;
            diff[i * 4] = 255;
        }
        diff[i * 4 + 3] = 255;
    }
    double fraction = static_cast<double>(bad) / static_cast<double>(pixels);
    std::printf("%zu of %zu pixels differ by more than %d (%.4f%%), largest difference %d\n", bad, pixels, threshold,
                fraction * 100.0, worst);
    if (fraction > maxBad) {
        engine::Image d;
        d.initWithPixels(expected.getWidth(), expected.getHeight(), diff);
        std::string out = std::string(argv[2]) + ".diff.png";
        if (d.saveToPNG(out)) std::printf("differences: %s\n", out.c_str());
        return 1;
    }
    return 0;
}
