#pragma once
// A rectangle of a texture with the trimming information of a sprite sheet.

#include <string>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class PlistValue;
class Texture2D;
class TextureCache;

class SpriteFrame : public Ref {
public:
    // rect: pixels in the texture (unrotated size). offset: centre of the trimmed rect relative to the
    // centre of the untrimmed image (y up). originalSize: the untrimmed size.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);
    ~SpriteFrame() override;

    Texture2D* getTexture() const { return _texture; }
    const Rect& getRect() const { return _rect; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Size& getOriginalSize() const { return _originalSize; }
    SpriteFrame* clone() const;

private:
    SpriteFrame() = default;
    Texture2D* _texture = nullptr;  // retained
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // Where sheets load their textures: the director installs its texture cache when it is made and
    // removes it when it goes (not owned; null: sheets cannot be loaded from files).
    static void setTextureCache(TextureCache* cache);

    // Reads a sprite-sheet property list (format 2) and the given texture (or the one the list names,
    // next to it) through the installed texture cache. Returns false and logs when the list or the
    // texture cannot be read. The texture of a PNG holds the rows of the picture down to its lowest frame
    // and the rows linear filtering at that frame's edge reads, not the rows under them, which no frame
    // samples (a packer leaves the bottom of a sheet empty); a compressed file is loaded whole.
    bool addSpriteFramesWithFile(const std::string& plistPath, const std::string& texturePath = "");
    // Parses sheet text for an already loaded texture. Frames outside the texture are skipped.
    bool addSpriteFramesWithText(const std::string& text, Texture2D* texture, std::string& error);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();
    size_t size() const;
    ~SpriteFrameCache();

private:
    SpriteFrameCache() = default;
    bool addSpriteFrames(const PlistValue& root, Texture2D* texture, std::string& error);
    struct Frames;
    Frames* frames() const;
    mutable Frames* _frames = nullptr;
};

}  // namespace engine
