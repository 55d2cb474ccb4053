#pragma once
// Shares glyph atlases between labels: one per font file and pixel size, kept until purge().

#include <memory>
#include <string>

namespace engine {

class FontAtlas;

class FontAtlasCache {
public:
    // The atlas of `fontFile` (an asset path or a full path) at `pixelSize`. A font file that is missing
    // or unreadable is reported once and served by the fallback font (a system font when there is one,
    // otherwise boxes with the proportions of text), so a label always has a size.
    static std::shared_ptr<FontAtlas> getFontAtlas(const std::string& fontFile, int pixelSize);
    // False when `fontFile` cannot be used and the fallback draws instead.
    static bool isFontAvailable(const std::string& fontFile);
    // Forgets every atlas and deletes their GL textures (before the GL context goes away).
    static void purge();

    // Frame pixels per design unit, the scale labels rasterise their glyphs at: the view sets it
    // whenever its viewport changes (1 without a view). Anything but a positive finite scale counts as 1.
    static void setViewScale(float scale);
    static float getViewScale();

    static constexpr const char* FALLBACK_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
};

}  // namespace engine
