/*
 * Hands labels shared glyph atlases through two lookups: a font name resolves to a full path whose
 * bytes are loaded and checked once, then path and pixel size pick the atlas. Both lookups live in
 * one process-wide cache that takes no locks, so calls must not overlap between threads. purge()
 * empties both maps, and later requests fill them again.
 */
#include "engine/render/FontAtlasCache.h"

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/FontAtlas.h"
#include "engine/system/FileUtils.h"

namespace engine {

namespace {

using FontData = std::shared_ptr<const std::vector<uint8_t>>;

struct Cache {
    std::map<std::pair<std::string, int>, std::shared_ptr<FontAtlas>> atlases;  // by full path and size
    std::map<std::string, FontData> files;  // font bytes by full path; null when unusable
    std::set<std::string> reported;         // font names already reported missing
};

float g_viewScale = 1.f;

Cache& cache() {
    static Cache* instance = new Cache();  // outlives every label; emptied by purge()
    return *instance;
}

// The bytes of a font file, or null when it is missing or FreeType cannot read it.
FontData loadFontData(const std::string& fullPath) {
    Cache& c = cache();
    auto it = c.files.find(fullPath);
    if (it != c.files.end()) return it->second;
    FontData data;
    if (!fullPath.empty()) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(FileUtils::getInstance()->getDataFromFile(fullPath));
        // A throwaway atlas at 16 pixels tests whether the bytes open as a font; if not, `data`
        // stays null.
        if (!bytes->empty() && FontAtlas(bytes, 16).hasFace()) data = std::move(bytes);
    }
    // Failures are stored too, so a bad path is tried once and not again until purge().
    c.files.emplace(fullPath, data);
    return data;
}

}  // namespace

void FontAtlasCache::setViewScale(float scale) { g_viewScale = scale > 0.f && std::isfinite(scale) ? scale : 1.f; }

float FontAtlasCache::getViewScale() { return g_viewScale; }

bool FontAtlasCache::isFontAvailable(const std::string& fontFile) {
    return loadFontData(FileUtils::getInstance()->fullPathForFilename(fontFile)) != nullptr;
}

std::shared_ptr<FontAtlas> FontAtlasCache::getFontAtlas(const std::string& fontFile, int pixelSize) {
    Cache& c = cache();
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fontFile);
    FontData data = loadFontData(fullPath);
    if (!data) {
        if (c.reported.insert(fontFile).second) {
            log("Label: font \"%s\" is missing or unreadable; drawing with the fallback font", fontFile.c_str());
        }
        fullPath = FileUtils::getInstance()->fullPathForFilename(FALLBACK_FONT);
        data = loadFontData(fullPath);  // null: the box font
    }
    // After a fallback the path is that of the fallback, so two missing fonts at size 24 share one
    // atlas.
    auto key = std::make_pair(fullPath, pixelSize);
    auto it = c.atlases.find(key);
    if (it != c.atlases.end()) return it->second;
    auto atlas = std::make_shared<FontAtlas>(data, pixelSize);
    c.atlases.emplace(key, atlas);
    return atlas;
}

void FontAtlasCache::purge() {
    Cache& c = cache();
    // Labels may still hold these atlases, so the textures are released here rather than with the
    // last reference.
    for (auto& entry : c.atlases) entry.second->releaseTexture();
    c.atlases.clear();
    c.files.clear();
}

}  // namespace engine
