/*
 * Describes rectangles of textures as reference-counted frames and keeps them by name in one
 * shared cache, filled by hand or from a property list. Loading from a file parses the list, finds
 * the sheet's picture, works out how many of its rows the frames need, loads it through the
 * texture cache and then registers the frames. Loading from text skips the picture and goes
 * straight from parsing to registering with the caller's texture. The map owns one reference to
 * each frame, and a frame owns one to its texture, so a texture stays alive while a frame uses it.
 */
#include "engine/render/SpriteFrame.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/PropertyList.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/system/FileUtils.h"

namespace engine {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

// The result is autoreleased: a caller that wants to keep it must retain it or add it to the
// cache. A null texture is accepted. `rect` holds the upright size even when `rotated` is set; the
// area covered in the texture then has width and height swapped.
SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    auto* f = new SpriteFrame();
    f->_texture = texture;
    if (texture) texture->retain();
    f->_rect = rect;
    f->_rotated = rotated;
    f->_offset = offset;
    f->_originalSize = originalSize;
    f->autorelease();
    return f;
}

SpriteFrame::~SpriteFrame() {
    if (_texture) _texture->release();
}

SpriteFrame* SpriteFrame::clone() const { return createWithTexture(_texture, _rect, _rotated, _offset, _originalSize); }

struct SpriteFrameCache::Frames {
    std::unordered_map<std::string, SpriteFrame*> byName;  // retained
};

namespace {
SpriteFrameCache* g_frameCache = nullptr;
TextureCache* g_textureCache = nullptr;
}  // namespace

// Stores the bare pointer without retaining it, so the cache must outlive its use here or be
// replaced with null. Needed before addSpriteFramesWithFile, which fails without it.
void SpriteFrameCache::setTextureCache(TextureCache* cache) { g_textureCache = cache; }

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!g_frameCache) g_frameCache = new SpriteFrameCache();
    return g_frameCache;
}

// A later getInstance starts again with a new, empty cache, so pointers to the old instance must
// not be kept.
void SpriteFrameCache::destroyInstance() {
    delete g_frameCache;
    g_frameCache = nullptr;
}

// Creates the map on first use, even from const lookups, so the other methods never test for null.
SpriteFrameCache::Frames* SpriteFrameCache::frames() const {
    if (!_frames) _frames = new Frames();
    return _frames;
}

SpriteFrameCache::~SpriteFrameCache() {
    removeSpriteFrames();
    delete _frames;
}

size_t SpriteFrameCache::size() const { return frames()->byName.size(); }

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retained before the old entry is released: when the same frame is added again under its
    // name, the cache may hold the last reference, and releasing first would destroy it.
    frame->retain();
    auto& map = frames()->byName;
    auto it = map.find(name);
    if (it != map.end()) it->second->release();
    map[name] = frame;
}

// The pointer is borrowed: retain it if it must survive the removal or replacement of its name.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto& map = frames()->byName;
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto& map = frames()->byName;
    auto it = map.find(name);
    if (it == map.end()) return;
    it->second->release();
    map.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
    for (auto& [name, frame] : frames()->byName) frame->release();
    frames()->byName.clear();
}

namespace {

// Rows under a frame's bottom edge that linear filtering at that edge reads (the next one; one more
// for rounding of texture coordinates).
constexpr int FILTER_ROWS = 2;

// The rows from the top of a sheet's picture that its frames cover, with the rows filtering at their
// edges reads; 0 when a frame has no valid rectangle (the whole picture is kept then).
int rowsCoveredByFrames(const PlistValue& list) {
    if (list.dict.empty()) return 0;
    float bottom = 0.f;
    for (const auto& [name, entry] : list.dict) {
        float x, y, w, h;
        const PlistValue* frame = entry.find("frame");
        if (!frame || !parsePlistRect(frame->asString(), x, y, w, h) || w < 0 || h < 0) return 0;
        const PlistValue* r = entry.find("rotated");
        // A rotated frame reaches down by its width: with y = 100, w = 30, h = 50 it ends at 130
        // if rotated, at 150 if not.
        bottom = std::max(bottom, y + (r && r->asBool() ? w : h));
    }
    return static_cast<int>(std::ceil(bottom)) + FILTER_ROWS;
}

}  // namespace

bool SpriteFrameCache::addSpriteFramesWithText(const std::string& text, Texture2D* texture, std::string& error) {
    PlistValue root;
    if (!parsePropertyList(text, root, error)) return false;
    return addSpriteFrames(root, texture, error);
}

// False only when the dictionary is absent. A bad entry is logged and skipped while the rest are
// added, and an existing name is replaced.
bool SpriteFrameCache::addSpriteFrames(const PlistValue& root, Texture2D* texture, std::string& error) {
    const PlistValue* list = root.find("frames");
    if (!list || !list->isDict()) {
        error = "no \"frames\" dictionary";
        return false;
    }
    float texW = texture ? static_cast<float>(texture->getPixelsWide()) : 0.f;
    float texH = texture ? static_cast<float>(texture->getPixelsHigh()) : 0.f;
    for (const auto& [name, entry] : list->dict) {
        float x, y, w, h, ox = 0, oy = 0, sw, sh;
        const PlistValue* frame = entry.find("frame");
        if (!frame || !parsePlistRect(frame->asString(), x, y, w, h) || w < 0 || h < 0) {
            log("SpriteFrameCache: frame \"%s\" has no valid rectangle; skipped", name.c_str());
            continue;
        }
        bool rotated = false;
        if (const PlistValue* r = entry.find("rotated")) rotated = r->asBool();
        if (const PlistValue* o = entry.find("offset")) {
            // Both values are reset, so a failed parse cannot leave half an offset behind.
            if (!parsePlistPoint(o->asString(), ox, oy)) ox = oy = 0;
        }
        sw = w;
        sh = h;
        if (const PlistValue* s = entry.find("sourceSize")) {
            if (!parsePlistPoint(s->asString(), sw, sh)) {
                sw = w;
                sh = h;
            }
        }
        float usedW = rotated ? h : w, usedH = rotated ? w : h;
        // Checks the area as it lies in the texture: a 30 × 60 frame at x = 80 in a texture 128
        // wide fits upright (110) but not rotated (140). Without a texture there are no bounds to
        // check.
        if (texture && (x < 0 || y < 0 || x + usedW > texW || y + usedH > texH)) {
            log("SpriteFrameCache: frame \"%s\" lies outside its texture; skipped", name.c_str());
            continue;
        }
        addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(x, y, w, h), rotated, Vec2(ox, oy), Size(sw, sh)),
                       name);
    }
    return true;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistPath, const std::string& texturePath) {
    std::string text;
    if (!FileUtils::getInstance()->readFile(plistPath, text)) {
        log("SpriteFrameCache: cannot read %s", plistPath.c_str());
        return false;
    }
    PlistValue root;
    std::string error;
    if (!parsePropertyList(text, root, error)) {
        log("SpriteFrameCache: %s: %s", plistPath.c_str(), error.c_str());
        return false;
    }
    std::string textureFile = texturePath;
    if (textureFile.empty()) {
        const PlistValue* meta = root.find("metadata");
        const PlistValue* name = meta ? meta->find("textureFileName") : nullptr;
        if (name) {
            size_t slash = plistPath.rfind('/');
            // The name in the metadata is relative to the list's folder: "ui/a.plist" naming
            // "a.png" gives "ui/a.png".
            textureFile = (slash == std::string::npos ? "" : plistPath.substr(0, slash + 1)) + name->asString();
        }
    }
    // The texture keeps only the rows the frames cover: a packer leaves the bottom of a sheet empty.
    const PlistValue* list = root.find("frames");
    // Counted before loading because the row limit is passed along with the picture's name; 0 asks
    // for the whole picture.
    const int rows = list && list->isDict() ? rowsCoveredByFrames(*list) : 0;
    Texture2D* texture = g_textureCache ? g_textureCache->addSheetImage(textureFile, rows) : nullptr;
    if (!texture) {
        log("SpriteFrameCache: cannot load the texture \"%s\" of %s", textureFile.c_str(), plistPath.c_str());
        return false;
    }
    if (!addSpriteFrames(root, texture, error)) {
        log("SpriteFrameCache: %s: %s", plistPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
