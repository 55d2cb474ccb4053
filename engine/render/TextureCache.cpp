#include "engine/render/TextureCache.h"

#include <cstdio>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/system/FileUtils.h"

namespace engine {

namespace {
bool endsWith(const std::string& s, const char* suffix) {
    std::string x(suffix);
    return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}
}  // namespace

Texture2D* loadCompressedTextureFile(const std::string& fullPath, std::string& error);

Texture2D* loadTextureFile(const std::string& fullPath, std::string& error) {
    if (endsWith(fullPath, ".dds.gz") || endsWith(fullPath, ".pvr.ccz")) {
        return loadCompressedTextureFile(fullPath, error);
    }
    Image image;
    if (!image.initWithFile(fullPath)) {
        error = image.getError();
        return nullptr;
    }
    image.premultiplyAlpha();
    Texture2D* texture = Texture2D::createWithImage(image, true);
    if (!texture) error = "the GPU refused the texture";
    return texture;
}

TextureCache::~TextureCache() { removeAllTextures(); }

std::string TextureCache::keyFor(const std::string& path) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    return full.empty() ? path : full;
}

Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    std::string key = keyFor(path);
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) return nullptr;
    std::string error;
    Texture2D* texture = loadTextureFile(full, error);
    if (!texture) {
        log("TextureCache: cannot load %s: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    texture->setPath(path);
    texture->retain();
    _textures[key] = texture;
    return texture;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (!texture) return;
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
        total += texture->getMemoryBytes();
    }
    char line[128];
    std::snprintf(line, sizeof line, "TextureCache: %zu textures, %.2f MB", _textures.size(),
                  static_cast<double>(total) / (1024.0 * 1024.0));
    info += line;
    return info;
}

}  // namespace engine
