#pragma once
// Loading of textures and text files from the assets, shared by every screen. The text file loader
// is in app/TextFile.h (it needs no GL), included here.

#include <string>

#include "app/TextFile.h"

namespace engine {
class Texture2D;
}

// Shown in place of any texture that cannot be loaded.
inline constexpr const char* ERROR_TEXTURE_PATH = "Textures/Debug/filenotfound.png";

// The texture at an asset path through the engine's texture cache; never null. A path that cannot
// be loaded shows a message box and gives the error texture instead ("" gives it silently). When even
// the error texture is missing, a checkerboard made in memory stands in for it.
engine::Texture2D* loadTextureSafe(const std::string& path);

// baseName + ".pvr.ccz" when the GPU has PVRTC, else ".dds.gz" when it has S3TC, else ".png"; ".png" as
// well where GL is a software rasteriser, which samples no compressed format natively. Logged.
std::string getCompressedTexturePath(const std::string& baseName);

// loadTextureSafe(getCompressedTexturePath(baseName)).
engine::Texture2D* loadCompressedTexture(const std::string& baseName);

// Edge length in pixels of square render targets: 2048 on frames at least 1080 pixels high, else
// 1024, and never more than the GPU's largest texture.
int getRttTextureResolution();
// The rule of getRttTextureResolution for a frame height in pixels and the GPU's largest texture.
int rttTextureResolutionFor(float frameHeight, int maxTextureSize);
