// inkstride-pack --out BASE [--padding N] [--max-size N] [--list FILE] FRAME.png...
// Trims the transparent border of every frame, packs the trimmed frames into the smallest
// power-of-two sheet that holds them and writes BASE.png (straight alpha) and BASE.plist (the
// sprite-sheet property list the engine's sprite-frame cache reads; see docs/formats.md).
// A frame's name is its file name. Frames are never stored rotated.
#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ImageFile.h"

namespace {

// Filled in stages: run() sets the name and image, trim() the bounds, pack() the sheet position.
// The untrimmed image is kept because the sheet copies its pixels from it and the property list
// needs its size.
struct Frame {
    std::string name;
    assettools::Image image;
    int trimX = 0, trimY = 0, trimW = 0, trimH = 0;  // opaque bounds in the source, y down
    int sheetX = 0, sheetY = 0;                      // where the trimmed pixels go in the sheet
};

void trim(Frame& frame) {
    const auto& image = frame.image;
    // The bounds start inverted, so the first visible pixel sets all four. A maxX still at -1
    // afterwards means that no pixel had any alpha.
    int minX = image.width, minY = image.height, maxX = -1, maxY = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixel(x, y)[3] != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0) {  // fully transparent: keep one pixel so the frame still has a rectangle
        minX = minY = maxX = maxY = 0;
    }
    frame.trimX = minX;
    frame.trimY = minY;
    // Both bounds are inclusive, hence the + 1: columns 3 to 7 are 5 wide.
    frame.trimW = maxX - minX + 1;
    frame.trimH = maxY - minY + 1;
}

// Tries one sheet size. It returns false when some frame finds no place, and the sheet positions
// are written only on success, so run() can call it again with the next size.
bool pack(std::vector<Frame>& frames, int width, int height, int padding) {
    std::vector<stbrp_rect> rects(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        rects[i].id = int(i);
        // The padding is added to the right and bottom of the frame here; the shift further down
        // adds it at the left and top of the sheet. With padding 2 and a sheet 64 wide, the target
        // is 62 and a frame 10 wide takes 12. At the far right it gets x = 50, so sheetX = 52, and
        // columns 62 and 63 stay empty.
        rects[i].w = frames[i].trimW + padding;
        rects[i].h = frames[i].trimH + padding;
    }
    // With at least as many nodes as the target is wide, stb packs to the exact pixel instead of
    // rounding widths up. The context points into this buffer, so it must live until packing is
    // done.
    std::vector<stbrp_node> nodes(std::size_t(width) + 1);
    stbrp_context context;
    // The sheet gets `padding` empty pixels on its top and left edges too.
    stbrp_init_target(&context, width - padding, height - padding, nodes.data(), int(nodes.size()));
    // stbrp_init_target sets a default heuristic, so this choice has to follow it.
    stbrp_setup_heuristic(&context, STBRP_HEURISTIC_Skyline_BF_sortHeight);
    if (!stbrp_pack_rects(&context, rects.data(), int(rects.size()))) return false;
    // The id leads back to the frame, so the result does not rest on the order of the rectangles.
    for (const stbrp_rect& rect : rects) {
        frames[std::size_t(rect.id)].sheetX = rect.x + padding;
        frames[std::size_t(rect.id)].sheetY = rect.y + padding;
    }
    return true;
}

std::string number(double value) {
    char text[32];
    // %g drops trailing zeros: 12.0 becomes "12" and -0.5 stays "-0.5", so whole coordinates and
    // half-pixel offsets share one function.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Escapes the characters that would break element text. Quotes can stay because the names are not
// put into attributes.
std::string escapeXml(const std::string& text) {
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
            default:
                out += c;
        }
    }
    return out;
}

std::string plistText(const std::vector<Frame>& frames, int width, int height, const std::string& textureName) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n    <key>frames</key>\n    <dict>\n";
    for (const Frame& f : frames) {
        // Centre of the trimmed rectangle relative to the centre of the source image, y up.
        const double offsetX = f.trimX + f.trimW / 2.0 - f.image.width / 2.0;
        // The sheet counts y downwards and the offset upwards, so the subtraction is reversed
        // compared with offsetX. For a source 100 high with trimY 10 and trimH 40 this is 50 - 30
        // = 20: the trimmed part sits 20 above the centre.
        const double offsetY = f.image.height / 2.0 - (f.trimY + f.trimH / 2.0);
        out += "        <key>" + escapeXml(f.name) + "</key>\n        <dict>\n";
        out += "            <key>frame</key>\n            <string>{{" + number(f.sheetX) + "," + number(f.sheetY) +
               "},{" + number(f.trimW) + "," + number(f.trimH) + "}}</string>\n";
        out += "            <key>offset</key>\n            <string>{" + number(offsetX) + "," + number(offsetY) +
               "}</string>\n";
        out += "            <key>rotated</key>\n            <false/>\n";
        out += "            <key>sourceColorRect</key>\n            <string>{{" + number(f.trimX) + "," +
               number(f.trimY) + "},{" + number(f.trimW) + "," + number(f.trimH) + "}}</string>\n";
        out += "            <key>sourceSize</key>\n            <string>{" + number(f.image.width) + "," +
               number(f.image.height) + "}</string>\n        </dict>\n";
    }
    out += "    </dict>\n    <key>metadata</key>\n    <dict>\n";
    out += "        <key>format</key>\n        <integer>2</integer>\n";
    out += "        <key>size</key>\n        <string>{" + number(width) + "," + number(height) + "}</string>\n";
    out += "        <key>textureFileName</key>\n        <string>" + escapeXml(textureName) + "</string>\n";
    out += "    </dict>\n</dict>\n</plist>\n";
    return out;
}

// Returns the exit code 1, so that callers can report and leave in one statement. Wrong usage
// gives 2 instead.
int fail(const std::string& message) {
    std::fprintf(stderr, "inkstride-pack: %s\n", message.c_str());
    return 1;
}

int run(int argc, char** argv) {
    std::string out;
    int padding = 2, maxSize = 4096;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails this test and ends in the "unknown
        // option" branch.
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--padding" && hasValue) {
            padding = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--max-size" && hasValue) {
            maxSize = std::atoi(argv[++i]);
        } else if (arg == "--list" && hasValue) {
            // The paths in the list are used as written, so relative ones start at the working
            // directory, not at the folder of the list.
            std::ifstream list(argv[++i]);
            if (!list) return fail(std::string("cannot read ") + argv[i]);
            for (std::string line; std::getline(list, line);)
                if (!line.empty() && line[0] != '#') inputs.push_back(line);
        } else if (arg.starts_with("--")) {
            return fail("unknown option " + arg);
        } else {
            inputs.push_back(arg);
        }
    }
    if (out.empty() || inputs.empty()) {
        std::fprintf(stderr,
                     "usage: inkstride-pack --out BASE [--padding N] [--max-size N] [--list FILE] FRAME.png...\n");
        return 2;
    }

    std::map<std::string, Frame> byName;  // sorted by name: the sheet does not depend on argument order
    for (const std::string& input : inputs) {
        Frame frame;
        frame.name = std::filesystem::path(input).filename().string();
        std::string error;
        if (!assettools::loadPng(input, frame.image, error)) return fail(error);
        // Folders do not count: a/run.png and b/run.png are both "run.png". The name is the key in
        // the property list, so one would hide the other.
        if (byName.count(frame.name)) return fail("two frames are called " + frame.name);
        trim(frame);
        byName.emplace(frame.name, std::move(frame));
    }
    std::vector<Frame> frames;
    // pack() identifies frames by index, so the sorted map is emptied into a vector first.
    for (auto& [name, frame] : byName) frames.push_back(std::move(frame));

    // Power-of-two sizes, smallest area first, squarer first among equals.
    std::vector<std::pair<int, int>> sizes;
    // Only powers of two up to the limit are tried: a --max-size of 3000 gives edges up to 2048. A
    // limit below 16 gives no sizes, and run() ends in the failure at its bottom.
    for (int w = 16; w <= maxSize; w *= 2)
        for (int h = 16; h <= maxSize; h *= 2) sizes.emplace_back(w, h);
    std::stable_sort(sizes.begin(), sizes.end(), [](auto a, auto b) {
        const long long areaA = 1LL * a.first * a.second, areaB = 1LL * b.first * b.second;
        if (areaA != areaB) return areaA < areaB;
        // For a power of two countr_zero is its exponent, so the skew is 0 for 64 x 64 and 2 for
        // 128 x 32. Both have area 4096, and the square goes first. Of 128 x 32 and 32 x 128 the
        // wider one does.
        const int skewA = std::abs(std::countr_zero(unsigned(a.first)) - std::countr_zero(unsigned(a.second)));
        const int skewB = std::abs(std::countr_zero(unsigned(b.first)) - std::countr_zero(unsigned(b.second)));
        if (skewA != skewB) return skewA < skewB;
        return a.first > b.first;
    });
    // The first size that packs wins and the loop returns from there, so the order of sizes
    // decides the result.
    for (const auto& [width, height] : sizes) {
        if (!pack(frames, width, height, padding)) continue;
        assettools::Image sheet;
        sheet.width = width;
        sheet.height = height;
        // Starting from zero leaves the padding and the gaps between frames fully transparent.
        sheet.rgba.assign(std::size_t(width) * std::size_t(height) * 4, 0);
        // Copies row by row, because a row of the sheet and a row of the source differ in length.
        for (const Frame& f : frames)
            for (int y = 0; y < f.trimH; ++y)
                std::memcpy(sheet.pixel(f.sheetX, f.sheetY + y), f.image.pixel(f.trimX, f.trimY + y),
                            std::size_t(f.trimW) * 4);
        std::string error;
        const std::string textureName = std::filesystem::path(out + ".png").filename().string();
        const std::string plist = plistText(frames, width, height, textureName);
        // The property list is written only after the PNG was saved, and error holds the message
        // of the step that failed.
        if (!assettools::savePng(out + ".png", sheet, error) ||
            !assettools::writeFile(out + ".plist", std::vector<std::uint8_t>(plist.begin(), plist.end()), error))
            return fail(error);
        std::printf("%s: %zu frames in %d x %d\n", out.c_str(), frames.size(), width, height);
        return 0;
    }
    return fail("the frames do not fit in " + std::to_string(maxSize) + " x " + std::to_string(maxSize));
}

}  // namespace

int main(int argc, char** argv) {
    // Exceptions, such as a failed allocation, end as a message and exit code 1 like other
    // failures.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
