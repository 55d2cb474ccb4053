#pragma once
// Textures by asset path. addImage loads once and hands out the same texture afterwards.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

class Texture2D;

class TextureCache {
public:
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache();

    // Loads (or reuses) the texture at an asset path: PNG/JPEG, ".dds.gz" or ".pvr.ccz". Null on failure.
    Texture2D* addImage(const std::string& path);
    // Loads (or reuses) a sprite sheet's picture keeping only its top `rows` rows when it is a PNG that
    // has more (0: all of them); under the same key as addImage, which afterwards hands out this texture.
    Texture2D* addSheetImage(const std::string& path, int rows);
    // Loads (or reuses) the pictures at asset paths (PNG/JPEG) side by side in one texture, so that
    // quads of all of them draw in one call; `rects` gets each picture's place in texels, in the order
    // of `paths`. The texture is as high as the highest picture; lower ones are stacked in columns,
    // in their order. Every picture has a border of its own edge texels around it: linear filtering at
    // its edges samples what it would sample in a texture of its own. Null (nothing loaded) when a
    // picture cannot be read or the texture would be wider or higher than `maxWidth`.
    Texture2D* addImagesSideBySide(const std::vector<std::string>& paths, std::vector<Rect>& rects,
                                   int maxWidth = 2048);
    // Registers a texture under a key (retained).
    void addTexture(Texture2D* texture, const std::string& key);
    Texture2D* getTextureForKey(const std::string& path) const;
    void removeTextureForKey(const std::string& path);
    void removeTexture(Texture2D* texture);
    // Drops textures only the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t size() const { return _textures.size(); }
    // A text listing of every cached texture and the total memory.
    std::string getCachedTextureInfo() const;

private:
    std::string keyFor(const std::string& path) const;
    std::unordered_map<std::string, Texture2D*> _textures;           // retained, by full path
    std::unordered_map<std::string, std::vector<Rect>> _sideBySide;  // places, by the key of a packed texture
};

// Loads a texture file of any supported kind into a new (autoreleased) texture; null with `error` set.
// `rows` > 0: a PNG or JPEG taller than that keeps only its top `rows` rows.
Texture2D* loadTextureFile(const std::string& fullPath, std::string& error, int rows = 0);

}  // namespace engine
