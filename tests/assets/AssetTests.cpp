// Checks the shipped content against its contract (the tables of art/README.md), against the
// sources it is built from (art/manifest.txt) and for internal consistency: sheet frames inside
// their textures, compressed variants showing the same pixels as their PNG, catalogue entries
// naming art that exists.
#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Sha256.h"
#include "engine/render/CompressedImage.h"

namespace fs = std::filesystem;

namespace {

// Both roots are compiled in through macros that the build must define. The art sources, the
// README tables and the manifest are looked up under the first, the built content under the
// second.
const fs::path kSource = INKSTRIDE_SOURCE_DIR;
const fs::path kAssets = INKSTRIDE_ASSETS;

// A file that can't be opened gives an empty vector rather than an error, so callers have to check
// existence or size themselves. Binary mode keeps the bytes as they are on disk, which the digests
// depend on.
std::vector<unsigned char> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns a fresh, writable string with the exact bytes of the file. The XML tests hand its buffer
// to rapidxml, which modifies it while parsing.
std::string readText(const fs::path& path) {
    const auto bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Pixels are stored row by row without padding, four bytes each, with alpha last. In an image 10
// pixels wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. pixel() checks no bounds, so x
// and y must lie inside the image.
struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* pixel(int x, int y) const {
        return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    }
};

// Asking stb_image for 4 channels makes it expand grey or RGB files to RGBA, so rgba has the same
// layout whatever the file holds; the file's own channel count is ignored. The decoded buffer
// belongs to stb_image and is freed once it is copied. On failure the result is false and rgba
// keeps its old content.
bool loadPng(const fs::path& path, Png& png) {
    int channels = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &png.width, &png.height, &channels, 4);
    if (!data) return false;
    png.rgba.assign(data, data + std::size_t(png.width) * std::size_t(png.height) * 4);
    stbi_image_free(data);
    return true;
}

// v & (v - 1) clears the lowest set bit, so nothing remains when there was just one: 64 & 63 is 0,
// but 96 & 95 is 64. The test for v > 0 is needed because zero would pass the bit test.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// One row of a table in art/README.md: | `name` | where | W × H | purpose |
struct Row {
    // The meaning of where depends on the table: in the frame table it names the sheets that hold
    // the frame, in the file table the word "variants" marks a name without extension that stands
    // for three files.
    std::string name, where;
    int width = 0, height = 0;  // 0 when the size column is not "W × H"
};

// Collects the rows under one second-level heading, which must match the whole line. An unknown
// heading gives an empty result, not an error, so a test that only loops over the rows would then
// pass without checking anything; that is why callers assert a minimum number of rows.
std::vector<Row> readmeRows(const std::string& heading) {
    std::istringstream in(readText(kSource / "art" / "README.md"));
    std::vector<Row> rows;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Another "## " heading ends the section. A "### " heading doesn't, because its third
        // character is not a space, so tables in subsections still count.
        if (line.rfind("## ", 0) == 0) inside = line == "## " + heading;
        // | `name` | where | W × H | purpose |
        if (!inside || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        // Starting at 1 skips the bar that opens the line. A cell is taken only when a bar closes
        // it, so text after the last bar is dropped.
        std::size_t start = 1;
        for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
            std::string cell = line.substr(start, bar - start);
            // A cell of nothing but spaces becomes empty here. The next line copes with that:
            // find_last_not_of then returns npos, and npos + 1 wraps to 0, which erases from the
            // start of an empty string.
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        if (cells.size() < 3) continue;
        Row r;
        // Drops the backquotes around the name: `menu.png` with its quotes has 10 characters, and
        // substr(1, 8) leaves menu.png. The cell must therefore hold the quoted name and nothing
        // after it.
        r.name = cells[0].substr(1, cells[0].size() - 2);
        r.where = cells[1];
        int w = 0, h = 0;
        // Both numbers must be read for the size to count: "900 × 100" gives 900 and 100, while a
        // cell with words or a single number leaves the row at 0 × 0. The multiplication sign is
        // matched byte for byte, so this source and the README need the same encoding.
        if (std::sscanf(cells[2].c_str(), "%d × %d", &w, &h) == 2) {
            r.width = w;
            r.height = h;
        }
        rows.push_back(r);
    }
    return rows;
}

// --- sprite-sheet property lists ------------------------------------------------------------------

struct SheetFrame {
    // Position and size in the sheet's texture, in pixels from its top left corner. The other
    // rectangle, sourceColorRect, is measured in the untrimmed source image instead.
    float x = 0, y = 0, w = 0, h = 0;                      // "frame"
    float offsetX = 0, offsetY = 0;                        // "offset"
    float colorX = 0, colorY = 0, colorW = 0, colorH = 0;  // "sourceColorRect"
    float sourceW = 0, sourceH = 0;                        // "sourceSize"
    // Starts as true so that a frame whose entry lacks the key fails the check for unrotated
    // frames instead of passing by default.
    bool rotated = true;
};

struct Sheet {
    std::map<std::string, SheetFrame> frames;
    std::string textureFileName;
    float width = 0, height = 0;
    int format = 0;
};

// Picks the numbers out of a string and ignores the braces, commas and spaces between them:
// "{{2,3},{40,50}}" gives 2, 3, 40, 50. The nesting is lost, so callers compare the count with
// what they expect. The output is cleared first, and the result is false when no number was found.
bool parseNumbers(const std::string& text, std::vector<float>& out) {
    out.clear();
    const char* p = text.c_str();
    while (*p) {
        if (*p == '-' || (*p >= '0' && *p <= '9')) {
            char* end = nullptr;
            out.push_back(std::strtof(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    return !out.empty();
}

// Walks the key/value pairs of a plist <dict>.
template <typename F>
void forEachPair(rapidxml::xml_node<>* dict, F f) {
    // A plist dict is a flat list in which each key element is followed by its value, so the value
    // is simply the next sibling whatever its element name. A null dict makes no calls, which lets
    // callers pass on a failed lookup.
    for (auto* key = dict ? dict->first_node("key") : nullptr; key; key = key->next_sibling("key"))
        f(std::string(key->value()), key->next_sibling());
}

// Fills the sheet from a plist and sets error only on failure. A missing file reads as empty text,
// which parses to an empty document and ends as "no plist dict". True means only that the outer
// dict was found; missing or malformed entries keep their defaults and show up in the tests that
// compare them.
bool readSheet(const fs::path& path, Sheet& sheet, std::string& error) {
    std::string text = readText(path);
    rapidxml::xml_document<> doc;
    try {
        // rapidxml parses in place: it writes into text, and the nodes point into it. Text must
        // therefore outlive the document, and whatever is kept in the sheet is copied into strings
        // and numbers.
        doc.parse<0>(text.data());
    } catch (const rapidxml::parse_error& e) {
        error = e.what();
        return false;
    }
    auto* plist = doc.first_node("plist");
    auto* root = plist ? plist->first_node("dict") : nullptr;
    if (!root) {
        error = "no plist dict";
        return false;
    }
    // The nesting of the lambdas follows that of the file: the outer dict has "frames" and
    // "metadata", "frames" maps a frame name to a dict, and that dict holds the fields. Keys not
    // named here are skipped.
    forEachPair(root, [&](const std::string& key, rapidxml::xml_node<>* value) {
        if (key == "frames") {
            forEachPair(value, [&](const std::string& name, rapidxml::xml_node<>* frameDict) {
                SheetFrame f;
                forEachPair(frameDict, [&](const std::string& k, rapidxml::xml_node<>* v) {
                    std::vector<float> n;
                    const std::string s = v->value();
                    // The count is checked before indexing, so a value with too few or too many
                    // numbers leaves the zeros in place. A frame without a usable rectangle then
                    // fails the check for a positive size.
                    if (k == "frame" && parseNumbers(s, n) && n.size() == 4)
                        f.x = n[0], f.y = n[1], f.w = n[2], f.h = n[3];
                    if (k == "offset" && parseNumbers(s, n) && n.size() == 2) f.offsetX = n[0], f.offsetY = n[1];
                    if (k == "sourceColorRect" && parseNumbers(s, n) && n.size() == 4)
                        f.colorX = n[0], f.colorY = n[1], f.colorW = n[2], f.colorH = n[3];
                    if (k == "sourceSize" && parseNumbers(s, n) && n.size() == 2) f.sourceW = n[0], f.sourceH = n[1];
                    // A plist boolean is an empty element, so its value is in the element name and
                    // the text read above is empty.
                    if (k == "rotated") f.rotated = std::string(v->name()) == "true";
                });
                sheet.frames[name] = f;
            });
        } else if (key == "metadata") {
            forEachPair(value, [&](const std::string& k, rapidxml::xml_node<>* v) {
                std::vector<float> n;
                if (k == "textureFileName") sheet.textureFileName = v->value();
                if (k == "format") sheet.format = std::atoi(v->value());
                if (k == "size" && parseNumbers(v->value(), n) && n.size() == 2)
                    sheet.width = n[0], sheet.height = n[1];
            });
        }
    });
    return true;
}

// Each line of the list names a frame without its extension; empty lines and lines starting with #
// are skipped. A missing list gives no names, which then differs from the frame count of the
// plist.
std::vector<std::string> sheetList(const std::string& sheet) {
    std::ifstream in(kSource / "art" / "sheets" / (sheet + ".txt"));
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') names.push_back(line + ".png");
    return names;
}

// Each name stands for a .plist and a .png in the assets and for a list in art/sheets. A sheet
// added here is picked up by the tests that loop over this vector.
const std::vector<std::string> kSheets = {"ingame", "menu"};

}  // namespace

// The manifest test below trusts sha256Hex, so it is first checked against published digests. If
// this test fails, hash mismatches there say nothing about the files.
TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string abc = "abc";
    EXPECT_EQ(sha256Hex({abc.begin(), abc.end()}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // At 56 bytes the message fits one 64-byte block, but the padding doesn't: one marker byte and
    // eight length bytes make 65, which forces a second block.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";  // two blocks
    EXPECT_EQ(sha256Hex({two.begin(), two.end()}), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Compares in both directions: each recorded path must exist with the recorded hash, and each
// source found on disk must be recorded. The first catches edits and deletions, the second catches
// new files, which no manifest line would mention.
TEST(Assets, BuiltFromTheCurrentSources) {
    std::ifstream in(kSource / "art" / "manifest.txt");
    ASSERT_TRUE(in) << "art/manifest.txt is missing: run scripts/build-assets";
    std::set<std::string> recordedSources, recordedOutputs;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The fields are split at white space, so a recorded path can't contain a space.
        std::istringstream fields(line);
        std::string kind, hash, path;
        fields >> kind >> hash >> path;
        // Has to come before the choice below, which treats anything other than "source" as an
        // output.
        ASSERT_TRUE(kind == "source" || kind == "output") << line;
        (kind == "source" ? recordedSources : recordedOutputs).insert(path);
        ASSERT_TRUE(fs::exists(kSource / path)) << path << " is in the manifest but missing";
        // A mismatch doesn't stop the test, so one run reports all files that changed.
        EXPECT_EQ(sha256Hex(readBytes(kSource / path)), hash)
            << path
            << (kind == "source" ? " changed since the last scripts/build-assets"
                                 : " differs from what scripts/build-assets made (edited by hand?)");
    }
    // Every source in art/ is one the last build saw.
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "art")) {
        const std::string ext = entry.path().extension().string();
        // The manifest has a .txt extension and would otherwise be reported as a source missing
        // from itself.
        if (!entry.is_regular_file() || entry.path().filename() == "manifest.txt") continue;
        if (ext != ".py" && ext != ".svg" && ext != ".txt") continue;
        // Manifest paths are relative to the source root; generic_string gives forward slashes on
        // every platform, so the lookup doesn't depend on the native separator.
        const std::string rel = fs::relative(entry.path(), kSource).generic_string();
        EXPECT_TRUE(recordedSources.count(rel)) << rel << " is new since the last scripts/build-assets";
    }
    EXPECT_FALSE(recordedOutputs.empty());
}

// Frames of both sheets are pooled first, because a drawing under frames/ may end up in either
// one. Other drawings map straight to a PNG at the same relative path in the assets.
TEST(Assets, EverySourceHasItsOutput) {
    std::set<std::string> sheetFrames;
    for (const std::string& sheet : kSheets) {
        Sheet parsed;
        std::string error;
        ASSERT_TRUE(readSheet(kAssets / "UserInterface" / (sheet + ".plist"), parsed, error)) << error;
        for (const auto& [name, frame] : parsed.frames) sheetFrames.insert(name);
    }
    const fs::path svgRoot = kSource / "art" / "svg";
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(svgRoot)) {
        if (entry.path().extension() != ".svg") continue;
        ++count;
        const std::string rel = fs::relative(entry.path(), svgRoot).replace_extension("").generic_string();
        if (rel.rfind("frames/", 0) == 0) {
            // The prefix "frames/" has 7 characters, so frames/starfull becomes starfull.png, the
            // form used as key in the plists.
            const std::string frame = rel.substr(7) + ".png";
            EXPECT_TRUE(sheetFrames.count(frame)) << frame << " is drawn but in no sprite sheet";
        } else {
            EXPECT_TRUE(fs::exists(kAssets / (rel + ".png"))) << "assets/" << rel << ".png is missing";
        }
    }
    // Without a lower limit, an svg folder with no drawings in it would pass.
    EXPECT_GT(count, 50);
}

TEST(Assets, SheetsHoldEveryFrameOfTheTable) {
    const auto rows = readmeRows("Sprite-sheet frames");
    ASSERT_GT(rows.size(), 40u);
    std::map<std::string, Sheet> sheets;
    for (const std::string& name : kSheets) {
        std::string error;
        ASSERT_TRUE(readSheet(kAssets / "UserInterface" / (name + ".plist"), sheets[name], error)) << error;
    }
    for (const Row& row : rows) {
        int placed = 0;
        for (const std::string& name : kSheets) {
            // The cell is searched for the sheet's name, so one that names both sheets has the
            // frame checked in each. The counter catches a cell that names neither, for which no
            // check would run.
            if (row.where.find(name) == std::string::npos) continue;
            ++placed;
            const auto it = sheets[name].frames.find(row.name);
            ASSERT_NE(it, sheets[name].frames.end()) << row.name << " is not in " << name << ".plist";
            // The table gives the size before trimming, so it is compared with sourceSize and not
            // with the rectangle in the texture. A row without a readable size has 0 here and
            // fails against a real frame.
            EXPECT_EQ(it->second.sourceW, row.width) << row.name << " in " << name;
            EXPECT_EQ(it->second.sourceH, row.height) << row.name << " in " << name;
        }
        EXPECT_GT(placed, 0) << row.name << " names no sheet";
    }
    // Frames that every screen of a level needs are in both sheets.
    for (const char* shared : {"loadingicon.png", "closewebviewbutton.png", "statusbarforeground.png"})
        for (const std::string& name : kSheets) EXPECT_TRUE(sheets[name].frames.count(shared)) << shared << " " << name;
    for (int stage = 0; stage < 5; ++stage)
        EXPECT_TRUE(sheets["menu"].frames.count("stagecontent" + std::to_string(stage) + ".png")) << stage;
}

TEST(Assets, SheetFramesLieInsideTheirTexture) {
    for (const std::string& name : kSheets) {
        Sheet sheet;
        std::string error;
        ASSERT_TRUE(readSheet(kAssets / "UserInterface" / (name + ".plist"), sheet, error)) << error;
        Png png;
        ASSERT_TRUE(loadPng(kAssets / "UserInterface" / (name + ".png"), png)) << name;
        EXPECT_EQ(sheet.format, 2);
        EXPECT_EQ(sheet.textureFileName, name + ".png");
        EXPECT_EQ(sheet.width, png.width);
        EXPECT_EQ(sheet.height, png.height);
        // Compares only the number of names, so a frame swapped for another would not show here.
        EXPECT_EQ(sheetList(name).size(), sheet.frames.size()) << "art/sheets/" << name << ".txt and the plist differ";
        for (const auto& [frameName, f] : sheet.frames) {
            SCOPED_TRACE(name + "/" + frameName);
            EXPECT_FALSE(f.rotated);
            // These bounds stop the test on failure because the pixel lookups below would
            // otherwise read outside the image.
            ASSERT_GE(f.x, 0);
            ASSERT_GE(f.y, 0);
            ASSERT_GT(f.w, 0);
            ASSERT_GT(f.h, 0);
            ASSERT_LE(f.x + f.w, png.width);
            ASSERT_LE(f.y + f.h, png.height);
            // The trimmed rectangle lies in the source image and the offset says where.
            EXPECT_EQ(f.colorW, f.w);
            EXPECT_EQ(f.colorH, f.h);
            EXPECT_LE(f.colorX + f.colorW, f.sourceW);
            EXPECT_LE(f.colorY + f.colorH, f.sourceH);
            // The offset runs from the centre of the source image to the centre of the trimmed
            // rectangle. With a source 100 wide and a rectangle 60 wide starting at 10, the
            // centres are 50 and 40, so the offset is -10. Vertically the sign turns, as image
            // rows count down and the offset counts up: the same numbers give +10.
            EXPECT_FLOAT_EQ(f.offsetX, f.colorX + f.colorW / 2 - f.sourceW / 2);
            EXPECT_FLOAT_EQ(f.offsetY, f.sourceH / 2 - (f.colorY + f.colorH / 2));
            // Trimmed tightly: each edge row and column of the rectangle has a visible pixel.
            auto visibleRow = [&](int y) {
                for (int x = int(f.x); x < int(f.x + f.w); ++x)
                    if (png.pixel(x, y)[3]) return true;
                return false;
            };
            auto visibleColumn = [&](int x) {
                for (int y = int(f.y); y < int(f.y + f.h); ++y)
                    if (png.pixel(x, y)[3]) return true;
                return false;
            };
            // The last row is y + h - 1: a frame at y = 5 with height 10 covers rows 5 to 14. Any
            // alpha above zero counts as visible, however faint.
            EXPECT_TRUE(visibleRow(int(f.y)) && visibleRow(int(f.y + f.h) - 1));
            EXPECT_TRUE(visibleColumn(int(f.x)) && visibleColumn(int(f.x + f.w) - 1));
        }
    }
}

TEST(Assets, FilesOfTheTableExist) {
    const auto rows = readmeRows("Files");
    ASSERT_GT(rows.size(), 25u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<fs::path> files;
        if (row.where == "variants") {
            for (const char* ext : {".png", ".dds.gz", ".pvr.ccz"}) files.push_back(kAssets / (row.name + ext));
        } else {
            files.push_back(kAssets / row.name);
        }
        // Stops at a missing file, since the PNG is opened right after this loop.
        for (const fs::path& file : files) ASSERT_TRUE(fs::exists(file)) << file;
        if (files.front().extension() != ".png") continue;
        Png png;
        ASSERT_TRUE(loadPng(files.front(), png));
        // A width of 0 means the table gives no size for this file, so there is nothing to
        // compare.
        if (row.width) {
            EXPECT_EQ(png.width, row.width);
            EXPECT_EQ(png.height, row.height);
        }
        if (row.where == "variants") {
            EXPECT_TRUE(isPowerOfTwo(png.width) && isPowerOfTwo(png.height));
        }
    }
    // The one-unit tile must be exactly one pixel: screens scale it to the sizes they need.
    Png white;
    ASSERT_TRUE(loadPng(kAssets / "Textures/Tileable/solid/white.png", white));
    EXPECT_EQ(white.width, 1);
    EXPECT_EQ(white.height, 1);
    EXPECT_EQ(white.rgba, (std::vector<unsigned char>{255, 255, 255, 255}));
}

// What the screens of a level show: the game scene, the in-level menu with its tabs, panels and help
// overlay, the records list and the result card. A level has only the in-game sheet loaded, so every
// frame must be there.
TEST(Assets, TheScreensOfALevelFindTheirFramesInTheInGameSheetAndTheirTextures) {
    Sheet sheet;
    std::string error;
    ASSERT_TRUE(readSheet(kAssets / "UserInterface" / "ingame.plist", sheet, error)) << error;
    const char* const frames[] = {
        // in-level menu, its tabs and panels
        "playbutton-big.png", "restartlevelbutton.png", "levelselectbutton.png", "ingamemenuforeground.png",
        "statusbarforeground.png", "userbutton.png", "nextlevelbutton.png", "stopwatchbutton.png", "stopwatchicon.png",
        "helpbutton.png", "closewebviewbutton.png", "loadingicon.png",
        // account panel and records list
        "googlelogin.png", "facebooklogin.png", "twitterlogin.png", "refreshbutton.png",
        // result card
        "stageitemforeground.png", "recordpopupbarforeground.png", "starwhite.png", "starwhiteblank.png",
        "g_logo_70.png", "fb_logo_70.png", "tw_logo_70.png",
        // help overlay
        "upperleftarrow.png", "lowerleftarrow.png", "upperrightarrow.png"};
    for (const char* frame : frames) EXPECT_TRUE(sheet.frames.count(frame)) << frame << " is not in ingame.plist";
    const char* const textures[] = {"Textures/Tileable/solid/white.png",    "UserInterface/others/pausebutton.png",
                                    "UserInterface/others/splitscreen.png", "Textures/Tileable/listviewbg.png",
                                    "Textures/Tileable/paper.png",          "Textures/Tileable/paper.dds.gz",
                                    "Textures/Tileable/paper.pvr.ccz"};
    for (const char* texture : textures) EXPECT_TRUE(fs::exists(kAssets / texture)) << texture;
    // The panels' frames have the sizes of the paper the screens cut for them.
    const std::pair<const char*, std::pair<float, float>> panels[] = {{"ingamemenuforeground.png", {400, 740}},
                                                                      {"statusbarforeground.png", {900, 100}},
                                                                      {"stageitemforeground.png", {440, 440}},
                                                                      {"recordpopupbarforeground.png", {110, 310}}};
    for (const auto& [frame, size] : panels) {
        // Must stop on a missing frame: the lookup by operator[] below would insert an empty one
        // and report a wrong size instead.
        ASSERT_TRUE(sheet.frames.count(frame)) << frame;
        EXPECT_EQ(sheet.frames[frame].sourceW, size.first) << frame;
        EXPECT_EQ(sheet.frames[frame].sourceH, size.second) << frame;
    }
}

// What the menus show: the title screen, the stage and level cards, the back bar, the account tab and
// the menu bar with its cards. The menu bar and its cards are shown in a level too, where only the
// in-game sheet is loaded.
TEST(Assets, TheMenusFindTheirFramesInTheMenuSheetAndTheMenuBarInBoth) {
    Sheet menu, ingame;
    std::string error;
    ASSERT_TRUE(readSheet(kAssets / "UserInterface" / "menu.plist", menu, error)) << error;
    ASSERT_TRUE(readSheet(kAssets / "UserInterface" / "ingame.plist", ingame, error)) << error;
    // Checked against both sheets because this bar also appears where only the in-game sheet is
    // loaded; the frames in the second list are needed in the menu sheet alone.
    const char* const menuBar[] = {"statusbarforeground.png", "settingsbutton.png", "nextlevelbutton.png",
                                   "creditsbutton.png",       "optionsbutton.png",  "closeappbutton.png",
                                   "stageitemforeground.png"};
    for (const char* frame : menuBar) {
        EXPECT_TRUE(menu.frames.count(frame)) << frame << " is not in menu.plist";
        EXPECT_TRUE(ingame.frames.count(frame)) << frame << " is not in ingame.plist";
    }
    const char* const screens[] = {
        // back bar and account tab (its strip lists the three services)
        "backbutton.png", "userbutton.png", "loadingicon.png", "g_logo_70.png", "fb_logo_70.png", "tw_logo_70.png",
        // title screen
        "titleforeground.png", "screenbuttonforeground.png", "g_logo_100.png", "fb_logo_100.png", "tw_logo_100.png",
        // stage and level cards
        "stagecontentsplash.png", "itemforeground.png", "starfull.png", "starlight.png"};
    for (const char* frame : screens) EXPECT_TRUE(menu.frames.count(frame)) << frame << " is not in menu.plist";
    for (int stage = 0; stage < 5; ++stage)
        EXPECT_TRUE(menu.frames.count("stagecontent" + std::to_string(stage) + ".png")) << stage;
    EXPECT_TRUE(fs::exists(kAssets / "UserInterface/others/levellockedicon.png"));
    EXPECT_TRUE(fs::exists(kAssets / "UserInterface/menu.plist"));
    for (const char* variant : {"menu.png", "menu.dds.gz", "menu.pvr.ccz"})
        EXPECT_TRUE(fs::exists(kAssets / "UserInterface" / variant)) << variant;
}

TEST(Assets, CompressedVariantsShowThePngPremultiplied) {
    for (const Row& row : readmeRows("Files")) {
        if (row.where != "variants") continue;
        SCOPED_TRACE(row.name);
        Png png;
        ASSERT_TRUE(loadPng(kAssets / (row.name + ".png"), png));
        // Each colour is multiplied by alpha and divided by 255, rounded to nearest by the added
        // 127: 200 at alpha 128 gives (25600 + 127) / 255 = 100. Alpha 255 leaves a colour
        // unchanged and alpha 0 makes it 0. The inner loop stops before the fourth byte, so alpha
        // itself stays as it was.
        std::vector<unsigned char> premultiplied = png.rgba;
        for (std::size_t i = 0; i < premultiplied.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                premultiplied[i + c] =
                    static_cast<unsigned char>((premultiplied[i + c] * premultiplied[i + 3] + 127) / 255);

        // This variant stores plain RGBA bytes, so its first level has to match the computed
        // pixels exactly, including the rounding above. The success check must precede the use of
        // the image.
        const auto pvr = engine::decodePvrCcz(readBytes(kAssets / (row.name + ".pvr.ccz")));
        ASSERT_TRUE(pvr) << pvr.error;
        EXPECT_EQ(pvr.image->format, engine::CompressedFormat::RGBA8888);
        EXPECT_TRUE(pvr.image->premultiplied);
        ASSERT_EQ(pvr.image->width, png.width);
        ASSERT_EQ(pvr.image->height, png.height);
        EXPECT_TRUE(pvr.image->levels.front() == premultiplied) << "PVR level 0 is not the premultiplied PNG";

        const auto dds = engine::decodeDdsGz(readBytes(kAssets / (row.name + ".dds.gz")));
        ASSERT_TRUE(dds) << dds.error;
        EXPECT_EQ(dds.image->format, engine::CompressedFormat::DXT5);
        EXPECT_TRUE(dds.image->premultiplied);
        ASSERT_EQ(dds.image->width, png.width);
        ASSERT_EQ(dds.image->height, png.height);
        // Both variants must carry the same number of levels, though only the first level of each
        // is compared with the PNG.
        EXPECT_EQ(dds.image->levels.size(), pvr.image->levels.size());
        const auto rgba = engine::decompressDxt(dds.image->format, png.width, png.height, dds.image->levels.front());
        ASSERT_EQ(rgba.size(), premultiplied.size());
        // DXT5 loses detail, so only the mean difference over all channel bytes is limited. A 64 ×
        // 64 image has 16384 bytes, and its differences must add up to less than 32768. A small
        // area may therefore be far off without failing the test.
        double total = 0;
        for (std::size_t i = 0; i < rgba.size(); ++i) total += std::abs(int(rgba[i]) - int(premultiplied[i]));
        EXPECT_LT(total / double(rgba.size()), 2.0) << "DXT5 level 0 strays too far from the PNG";
    }
}

TEST(Assets, CosmeticsCatalogueNamesItsArt) {
    std::string text = readText(kAssets / "Shop/ShopContent.xml");
    ASSERT_FALSE(text.empty());
    rapidxml::xml_document<> doc;
    ASSERT_NO_THROW(doc.parse<0>(text.data()));
    auto* shop = doc.first_node("Shop");
    ASSERT_NE(shop, nullptr);
    struct Category {
        // The element is the list's name in the XML, textures are the child elements of a product
        // that hold image paths, and minimum is the least number of products the list must have.
        const char* element;
        std::vector<const char*> textures;
        std::size_t minimum;
    };
    // Declared outside the loop, so an item id must be unique across all categories. The set of
    // art paths starts anew for each category, so a path may recur in another one.
    std::set<std::string> ids;
    for (const Category& category : {Category{"Players", {"Player", "Color"}, 9}, Category{"Trails", {"Trail"}, 5},
                                     Category{"Particles", {"Particle"}, 4}}) {
        SCOPED_TRACE(category.element);
        auto* list = shop->first_node(category.element);
        ASSERT_NE(list, nullptr);
        std::size_t count = 0;
        std::set<std::string> art;
        // Moves on to the next sibling of any name, so that a stray element after the first
        // product fails the name check below instead of being skipped.
        for (auto* item = list->first_node("Product"); item; item = item->next_sibling()) {
            ++count;
            ASSERT_STREQ(item->name(), "Product");
            for (const char* field : {"ItemID", "Name", "Description"}) {
                auto* node = item->first_node(field);
                ASSERT_NE(node, nullptr) << field;
                EXPECT_GT(node->value_size(), 0u) << field;
            }
            EXPECT_TRUE(ids.insert(item->first_node("ItemID")->value()).second) << "repeated item id";
            for (const char* texture : category.textures) {
                auto* node = item->first_node(texture);
                ASSERT_NE(node, nullptr) << texture;
                const std::string path = node->value();
                EXPECT_TRUE(fs::exists(kAssets / path)) << path;
                EXPECT_TRUE(art.insert(path).second) << path << " is used by two items";
            }
        }
        EXPECT_GE(count, category.minimum);
    }
    // The defaults of the game are items of the catalogue too.
    EXPECT_NE(text.find("Textures/Player/Players/default.png"), std::string::npos);
    // Searching the text still works after parsing. rapidxml has overwritten the characters that
    // follow names and values with zeros, but the string keeps its length and find doesn't stop at
    // a zero.
    EXPECT_NE(text.find("Textures/Player/Trails/default.png"), std::string::npos);
    EXPECT_NE(text.find("Textures/Player/Particles/default.png"), std::string::npos);
}

TEST(Assets, BoostParticleDescriptionIsComplete) {
    std::string text = readText(kAssets / "Textures/Player/Boosts/boostparticle.plist");
    rapidxml::xml_document<> doc;
    ASSERT_NO_THROW(doc.parse<0>(text.data()));
    auto* dict = doc.first_node("plist") ? doc.first_node("plist")->first_node("dict") : nullptr;
    ASSERT_NE(dict, nullptr);
    std::map<std::string, std::string> values;
    // The values are copied as strings, whatever their plist type. If a key occurs twice, the
    // later value wins.
    forEachPair(dict, [&](const std::string& key, rapidxml::xml_node<>* value) { values[key] = value->value(); });
    std::vector<std::string> keys = {"maxParticles",
                                     "duration",
                                     "emitterType",
                                     "particleLifespan",
                                     "particleLifespanVariance",
                                     "angle",
                                     "angleVariance",
                                     "speed",
                                     "speedVariance",
                                     "gravityx",
                                     "gravityy",
                                     "radialAcceleration",
                                     "radialAccelVariance",
                                     "tangentialAcceleration",
                                     "tangentialAccelVariance",
                                     "sourcePositionVariancex",
                                     "sourcePositionVariancey",
                                     "startParticleSize",
                                     "startParticleSizeVariance",
                                     "finishParticleSize",
                                     "finishParticleSizeVariance",
                                     "rotationStart",
                                     "rotationStartVariance",
                                     "rotationEnd",
                                     "rotationEndVariance",
                                     "blendFuncSource",
                                     "blendFuncDestination",
                                     "textureFileName"};
    // Joins each phase with each channel, from startColorRed to finishColorVarianceAlpha, which
    // adds 16 keys to the list.
    for (const char* phase : {"startColor", "startColorVariance", "finishColor", "finishColorVariance"})
        for (const char* channel : {"Red", "Green", "Blue", "Alpha"}) keys.push_back(std::string(phase) + channel);
    // Runs before the lookups below because operator[] inserts an empty value for a missing key;
    // here a missing key is still reported by name.
    for (const std::string& key : keys) EXPECT_TRUE(values.count(key)) << key;
    EXPECT_TRUE(fs::exists(kAssets / values["textureFileName"])) << values["textureFileName"];
    // std::stod throws when the text doesn't start with a number, which also fails the test.
    EXPECT_GT(std::stod(values["maxParticles"]), 0);
}

TEST(Assets, GameFontAndItsLicence) {
    // scripts/setup copies the font from its Debian package (this name is GameConfiguration::getFont).
    const auto font = readBytes(kAssets / "Fonts/Comfortaa-Bold.ttf");
    // A missing font reads as zero bytes. Stopping here also guarantees the four bytes that the
    // next check takes from the start.
    ASSERT_GT(font.size(), 1000u) << "assets/Fonts/Comfortaa-Bold.ttf is missing: run scripts/setup";
    EXPECT_EQ(std::vector<unsigned char>(font.begin(), font.begin() + 4),
              (std::vector<unsigned char>{0x00, 0x01, 0x00, 0x00}))
        << "not a TrueType file";
    EXPECT_TRUE(fs::exists(kAssets / "Fonts/OFL.txt"));
}
