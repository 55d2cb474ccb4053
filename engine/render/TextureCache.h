#pragma once
// Textures by asset path. addImage loads once and hands out the same texture afterwards.

#include <string>
#include <unordered_map>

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
    std::unordered_map<std::string, Texture2D*> _textures;  // retained, by full path
};

// Loads a texture file of any supported kind into a new (autoreleased) texture; null with `error` set.
Texture2D* loadTextureFile(const std::string& fullPath, std::string& error);

}  // namespace engine
