#include <string>

#include "engine/render/Texture2D.h"

namespace engine {

// Compressed containers (".dds.gz", ".pvr.ccz") are decoded in CompressedImage.cpp once it exists.
Texture2D* loadCompressedTextureFile(const std::string& fullPath, std::string& error) {
    error = "compressed texture containers are not readable yet: " + fullPath;
    return nullptr;
}

}  // namespace engine
