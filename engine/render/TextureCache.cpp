/*
 * Loads pictures into textures and keeps one retained reference to each under a string key,
 * normally the resolved file path. A request looks in the map first; on a miss the file is
 * decoded, premultiplied, uploaded, retained and entered. Several pictures can also be packed into
 * one texture, whose placement rectangles are kept in a second map under the same key. Returned
 * pointers are borrowed: a caller that needs a texture to outlive its removal from the cache must
 * retain it.
 */
#include "engine/render/TextureCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/system/FileUtils.h"

namespace engine {

namespace {
bool endsWith(const std::string& s, const char* suffix) {
    std::string x(suffix);
    // The length test must come first, as the subtraction would wrap around for a string shorter
    // than the suffix. The comparison is case-sensitive.
    return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}
}  // namespace

Texture2D* loadCompressedTextureFile(const std::string& fullPath, std::string& error);

Texture2D* loadTextureFile(const std::string& fullPath, std::string& error, int rows) {
    // Compressed files go to their own loader and ignore `rows`.
    if (endsWith(fullPath, ".dds.gz") || endsWith(fullPath, ".pvr.ccz")) {
        return loadCompressedTextureFile(fullPath, error);
    }
    Image image;
    if (!image.initWithFile(fullPath)) {
        error = image.getError();
        return nullptr;
    }
    // Cropping comes before premultiplying and uploading, so the dropped rows cost neither work
    // nor texture memory.
    if (rows > 0) image.keepTopRows(rows);
    image.premultiplyAlpha();
    Texture2D* texture = Texture2D::createWithImage(image, true);
    if (!texture) error = "the GPU refused the texture";
    return texture;
}

TextureCache::~TextureCache() { removeAllTextures(); }

// Different spellings that resolve to the same file share one entry. A name that resolves to no
// file is its own key, which lets textures registered under made-up names be found.
std::string TextureCache::keyFor(const std::string& path) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    return full.empty() ? path : full;
}

Texture2D* TextureCache::addImage(const std::string& path) { return addSheetImage(path, 0); }

Texture2D* TextureCache::addSheetImage(const std::string& path, int rows) {
    if (path.empty()) return nullptr;
    std::string key = keyFor(path);
    auto it = _textures.find(key);
    // A hit is returned whatever `rows` says: a sheet first loaded with 300 rows stays at 300 even
    // if more are asked for later.
    if (it != _textures.end()) return it->second;
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) return nullptr;
    std::string error;
    Texture2D* texture = loadTextureFile(full, error, rows);
    if (!texture) {
        log("TextureCache: cannot load %s: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    texture->setPath(path);
    // The new texture is autoreleased, so without this reference the map would point to a freed
    // object once the pool is cleared.
    texture->retain();
    _textures[key] = texture;
    return texture;
}

Texture2D* TextureCache::addImagesSideBySide(const std::vector<std::string>& paths, std::vector<Rect>& rects,
                                             int maxWidth) {
    constexpr int BORDER = 2;  // texels of repeated edge around each picture
    rects.clear();
    if (paths.empty()) return nullptr;
    // The prefix keeps packed textures apart from single files, and the line break after each path
    // keeps different lists from running together. Order is part of the key, because the
    // rectangles follow it.
    std::string key = "side by side:";
    for (const std::string& path : paths) key += keyFor(path) + "\n";
    auto it = _textures.find(key);
    auto places = _sideBySide.find(key);
    // Both entries are needed. The removal methods drop only the texture and leave its places
    // behind, in which case the sheet is built again.
    if (it != _textures.end() && places != _sideBySide.end()) {
        rects = places->second;
        return it->second;
    }
    std::vector<Image> images(paths.size());
    int height = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string full = FileUtils::getInstance()->fullPathForFilename(paths[i]);
        if (full.empty() || !images[i].initWithFile(full)) return nullptr;
        height = std::max(height, images[i].getHeight() + 2 * BORDER);
    }
    // Columns as high as the highest bordered picture, side by side: a picture goes below the one
    // before it while it fits, else it starts the next column (so that one large picture does not
    // leave a row of small ones on a tall empty ground).
    std::vector<std::pair<int, int>> corners;  // each bordered box's top left, texels
    int width = 0, columnLeft = 0, columnWidth = 0, top = 0;
    for (const Image& image : images) {
        const int w = image.getWidth() + 2 * BORDER, h = image.getHeight() + 2 * BORDER;
        // For pictures of 10 x 20, 10 x 5 and 10 x 6 the boxes are 14 x 24, 14 x 9 and 14 x 10,
        // and the height is 24. The first fills column 0; the second would end at 33, so it starts
        // a column at 14; the third ends at 19 and goes below it, at (14, 9). The width becomes
        // 28.
        if (top > 0 && top + h > height) {
            columnLeft += columnWidth;
            columnWidth = 0;
            top = 0;
        }
        corners.emplace_back(columnLeft, top);
        top += h;
        columnWidth = std::max(columnWidth, w);
        width = std::max(width, columnLeft + columnWidth);
    }
    if (width > maxWidth || height > maxWidth) return nullptr;
    // Zero filling leaves the ground between boxes fully transparent.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    std::vector<Rect> placed;
    for (size_t i = 0; i < images.size(); ++i) {
        const Image& image = images[i];
        const auto [left, boxTop] = corners[i];
        const int w = image.getWidth(), h = image.getHeight();
        const uint8_t* pixels = image.getPixels().data();
        // Each texel of the bordered box takes the picture's texel nearest to it (clamped to its edge).
        for (int y = 0; y < h + 2 * BORDER; ++y) {
            // For a picture 10 rows high, y runs from 0 to 13: 0 to 2 read row 0, and 11 to 13
            // read row 9.
            const int sy = std::clamp(y - BORDER, 0, h - 1);
            const size_t row = static_cast<size_t>(boxTop + y) * static_cast<size_t>(width);
            for (int x = 0; x < w + 2 * BORDER; ++x) {
                const int sx = std::clamp(x - BORDER, 0, w - 1);
                std::memcpy(&rgba[(row + static_cast<size_t>(left + x)) * 4],
                            &pixels[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 4],
                            4);
            }
        }
        // The rectangle leaves the border out, so quads show only the picture and the repeated
        // texels are reached by filtering alone.
        placed.emplace_back(static_cast<float>(left + BORDER), static_cast<float>(boxTop + BORDER),
                            static_cast<float>(w), static_cast<float>(h));
    }
    Image sheet;
    sheet.initWithPixels(width, height, std::move(rgba));
    sheet.premultiplyAlpha();
    Texture2D* texture = Texture2D::createWithImage(sheet, true);
    if (!texture) {
        log("TextureCache: the GPU refused a texture of %d x %d", width, height);
        return nullptr;
    }
    texture->setPath(paths.front());
    texture->retain();
    if (it != _textures.end()) it->second->release();
    _textures[key] = texture;
    // The map gets a copy before the vector is moved into `rects`; the other order would store an
    // empty list.
    _sideBySide[key] = placed;
    rects = std::move(placed);
    return texture;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (!texture) return;
    // Retaining before the old entry is released keeps the texture alive when it is registered
    // again under the same key.
    texture->retain();
    auto it = _textures.find(key);
    if (it != _textures.end()) it->second->release();
    _textures[key] = texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& path) const {
    auto it = _textures.find(keyFor(path));
    return it == _textures.end() ? nullptr : it->second;
}

void TextureCache::removeTextureForKey(const std::string& path) {
    auto it = _textures.find(keyFor(path));
    if (it == _textures.end()) return;
    it->second->release();
    _textures.erase(it);
}

// Searches by pointer and drops the first entry found; a texture held under a second key stays
// there. An unknown pointer changes nothing.
void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            texture->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the cache's own reference, so the release frees the texture. erase
        // returns the next valid iterator, which is why the loop advances by hand.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    for (auto& [key, texture] : _textures) texture->release();
    _textures.clear();
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    size_t total = 0;
    for (const auto& [key, texture] : _textures) {
        info += texture->getDescription();
        info += "\n";
        // A texture registered under two keys is listed and counted twice. One RGBA texture of
        // 1024 x 1024 gives 4.00 MB.
        total += texture->getMemoryBytes();
    }
    char line[128];
    std::snprintf(line, sizeof line, "TextureCache: %zu textures, %.2f MB", _textures.size(),
                  static_cast<double>(total) / (1024.0 * 1024.0));
    info += line;
    return info;
}

}  // namespace engine
