#pragma once
// The glyphs of one font at one pixel size, rasterised on first use into a single alpha texture that
// grows as needed (so a label of any length is one texture and one draw call). Glyph bitmaps are kept
// on the CPU side too; the GL texture is brought up to date lazily when a label draws.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Renderer;

struct GlyphInfo {
    // Rectangle in the atlas, pixels from the top left; empty for blanks such as the space.
    int x = 0, y = 0, width = 0, height = 0;
    // Offset of the bitmap's top left from the pen position on the baseline, pixels, y up.
    int bearingX = 0, bearingY = 0;
    float advance = 0.f;   // pixels
    bool missing = false;  // drawn as the replacement box
};

class FontAtlas {
public:
    // `fontData` holds a TrueType file's bytes (shared by the atlases of that file); null or unreadable
    // data makes a box font: every character is the replacement box, metrics follow the pixel size.
    FontAtlas(std::shared_ptr<const std::vector<uint8_t>> fontData, int pixelSize);
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;
    ~FontAtlas();

    // Rasterises the glyph the first time it is asked for. Characters the font lacks share one box.
    const GlyphInfo& getGlyph(char32_t codepoint);
    // Extra advance between two characters, pixels (usually negative or zero).
    float getKerning(char32_t left, char32_t right) const;

    bool hasFace() const { return _face != nullptr; }
    int getPixelSize() const { return _pixelSize; }
    // Pixels above and below (negative) the baseline, and from one baseline to the next.
    float getAscender() const { return _ascender; }
    float getDescender() const { return _descender; }
    float getLineHeight() const { return _lineHeight; }

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    // Changes whenever the atlas was resized or cleared, which invalidates texture coordinates.
    unsigned getGeneration() const { return _generation; }
    // The alpha bitmap, rows from the top.
    const std::vector<uint8_t>& getBitmap() const { return _bitmap; }

    // The GL texture with every glyph rasterised so far; uploads what changed. 0 while `renderer` has no
    // GL context.
    uint32_t getTextureName(const Renderer& renderer);
    // Drops the GL texture (the context is going away); the next getTextureName uploads everything.
    void releaseTexture();

    // Process-wide counters, so tests and benchmarks can prove that drawing does not rasterise.
    static uint64_t rasterisedGlyphCount();
    static uint64_t textureUploadCount();

    static constexpr char32_t MISSING_GLYPH = 0xFFFFFFFF;  // key of the replacement box

private:
    struct Face;
    bool place(int width, int height, int& x, int& y);
    void grow();
    void clear();
    void storeBitmap(const uint8_t* pixels, int pitch, int width, int height, GlyphInfo& glyph);
    GlyphInfo makeReplacementBox();

    std::shared_ptr<const std::vector<uint8_t>> _fontData;
    std::unique_ptr<Face> _face;
    int _pixelSize;
    float _ascender = 0.f;
    float _descender = 0.f;
    float _lineHeight = 0.f;

    std::unordered_map<char32_t, GlyphInfo> _glyphs;
    std::vector<uint8_t> _bitmap;
    int _width = 0;
    int _height = 0;
    int _shelfX = 0;       // next free column on the current shelf
    int _shelfY = 0;       // top of the current shelf
    int _shelfHeight = 0;  // tallest glyph on the current shelf
    unsigned _generation = 0;

    uint32_t _texture = 0;
    int _textureWidth = 0;
    int _textureHeight = 0;
    int _dirtyTop = 0;  // rows [_dirtyTop, _dirtyBottom) changed since the last upload
    int _dirtyBottom = 0;
};

}  // namespace engine
