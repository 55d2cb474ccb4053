/*
 * Rasterises font glyphs on demand with FreeType and packs them in rows, called shelves, into one
 * 8-bit bitmap that is mirrored to an alpha texture. getGlyph serves cached entries or renders new
 * ones, storeBitmap copies their pixels in, and place finds the room, growing or clearing the
 * atlas when it runs out. Changes only widen a dirty row range; getTextureName uploads that range,
 * so call it after the glyphs of a draw have been fetched. Growing and clearing raise _generation,
 * which tells holders of old glyph positions to lay out again.
 */
#include "engine/render/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/internal/GL.h"
#include "engine/internal/GLState.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

constexpr int kPadding = 1;          // empty pixels around every glyph, so linear filtering never bleeds
constexpr int kMaxAtlasSize = 2048;  // what every phone GPU we target supports

// Both counters are shared by all atlases in the process.
uint64_t g_rasterisedGlyphs = 0;
uint64_t g_textureUploads = 0;

// One FreeType library for all faces; freed with the last face.
std::shared_ptr<FT_LibraryRec_> sharedLibrary() {
    // A weak pointer lets the library go with its last user; a later call then finds it expired
    // and initialises a new one.
    static std::weak_ptr<FT_LibraryRec_> shared;
    if (auto library = shared.lock()) return library;
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) {
        log("FontAtlas: FreeType cannot be initialised");
        return nullptr;
    }
    std::shared_ptr<FT_LibraryRec_> library(raw, [](FT_Library l) { FT_Done_FreeType(l); });
    shared = library;
    return library;
}

int nextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

}  // namespace

// The destructor body runs before the members are destroyed, so the face is closed while its
// library still exists.
struct FontAtlas::Face {
    std::shared_ptr<FT_LibraryRec_> library;
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// FreeType reads a memory face straight from the caller's buffer without copying it, so _fontData
// must hold the bytes for as long as the face is open. If any step fails, _face stays null and the
// atlas still works, drawing replacement boxes.
FontAtlas::FontAtlas(std::shared_ptr<const std::vector<uint8_t>> fontData, int pixelSize)
    : _fontData(std::move(fontData)), _pixelSize(std::max(1, pixelSize)) {
    if (_fontData && !_fontData->empty()) {
        auto face = std::make_unique<Face>();
        face->library = sharedLibrary();
        if (face->library &&
            FT_New_Memory_Face(face->library.get(), _fontData->data(), static_cast<FT_Long>(_fontData->size()), 0,
                               &face->face) == 0 &&
            FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(_pixelSize)) == 0) {
            _face = std::move(face);
        } else {
            log("FontAtlas: the font data cannot be read by FreeType");
        }
    }
    if (_face) {
        const FT_Size_Metrics& m = _face->face->size->metrics;
        // FreeType metrics are in 1/64 pixel units, and the descender is negative below the
        // baseline.
        _ascender = static_cast<float>(m.ascender) / 64.f;
        _descender = static_cast<float>(m.descender) / 64.f;
        _lineHeight = static_cast<float>(m.height) / 64.f;
    }
    // Fonts with broken metrics (and the box font) get proportions of a typical Latin font.
    if (_ascender <= 0.f) _ascender = std::round(static_cast<float>(_pixelSize) * 0.8f);
    // With no usable metrics, size 20 gives ascender 16, descender -4 and line height 20.
    if (_descender >= 0.f) _descender = -std::round(static_cast<float>(_pixelSize) * 0.2f);
    if (_lineHeight < _ascender - _descender) _lineHeight = std::ceil(_ascender - _descender);

    // Roughly twelve glyphs wide and three high to begin with: size 32 gives 384 x 96, rounded up
    // to 512 x 128. The width is final; only the height grows later.
    _width = std::clamp(nextPowerOfTwo(_pixelSize * 12), 256, kMaxAtlasSize);
    _height = std::clamp(nextPowerOfTwo(_pixelSize * 3), 64, kMaxAtlasSize);
    _bitmap.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height), 0);
    clear();
}

FontAtlas::~FontAtlas() { releaseTexture(); }

uint64_t FontAtlas::rasterisedGlyphCount() { return g_rasterisedGlyphs; }
uint64_t FontAtlas::textureUploadCount() { return g_textureUploads; }

// Forgets every glyph, so references and positions handed out earlier become invalid. The whole
// height is marked dirty so the texture loses the old pixels too.
void FontAtlas::clear() {
    std::fill(_bitmap.begin(), _bitmap.end(), 0);
    _glyphs.clear();
    _shelfX = kPadding;
    _shelfY = kPadding;
    _shelfHeight = 0;
    _dirtyTop = 0;
    _dirtyBottom = _height;
    ++_generation;
}

// Because the width is unchanged, existing rows keep their offsets in _bitmap and cached pixel
// positions stay right. Texture coordinates divided by the height do not, hence the new
// generation.
void FontAtlas::grow() {
    _height *= 2;
    _bitmap.resize(static_cast<size_t>(_width) * static_cast<size_t>(_height), 0);
    _dirtyTop = 0;
    _dirtyBottom = _height;
    ++_generation;
}

// Glyphs fill a shelf from left to right, and a new shelf starts below the tallest glyph of the
// last one. In a 256 pixel wide atlas, a glyph 10 wide lands at x 1 and the next at x 12. The
// first check rejects what could not fit even an empty atlas of full size, so growing or clearing
// is never tried in vain.
bool FontAtlas::place(int width, int height, int& x, int& y) {
    if (width + 2 * kPadding > _width || height + 2 * kPadding > kMaxAtlasSize) return false;
    if (_shelfX + width + kPadding > _width) {
        _shelfY += _shelfHeight + kPadding;
        _shelfX = kPadding;
        _shelfHeight = 0;
    }
    while (_shelfY + height + kPadding > _height) {
        if (_height >= kMaxAtlasSize) {
            // Full: start over. Labels notice the new generation and lay out again, which brings
            // back only the glyphs still shown.
            clear();
            break;
        }
        grow();
    }
    if (_shelfY + height + kPadding > _height) return false;
    x = _shelfX;
    y = _shelfY;
    _shelfX += width + kPadding;
    _shelfHeight = std::max(_shelfHeight, height);
    return true;
}

void FontAtlas::storeBitmap(const uint8_t* pixels, int pitch, int width, int height, GlyphInfo& glyph) {
    // The size stays zero if nothing is stored, while bearings and advance are kept, so the text
    // still moves on by the right amount.
    glyph.width = glyph.height = 0;
    if (width <= 0 || height <= 0) return;
    int x = 0, y = 0;
    if (!place(width, height, x, y)) return;  // larger than any atlas: drawn as nothing
    for (int row = 0; row < height; ++row) {
        // The address is taken only after place has returned, since growing may reallocate
        // _bitmap. Source rows are pitch bytes apart, which can be more than width.
        std::memcpy(&_bitmap[static_cast<size_t>(y + row) * static_cast<size_t>(_width) + static_cast<size_t>(x)],
                    pixels + static_cast<ptrdiff_t>(row) * pitch, static_cast<size_t>(width));
    }
    glyph.x = x;
    glyph.y = y;
    glyph.width = width;
    glyph.height = height;
    _dirtyTop = std::min(_dirtyTop, y);
    _dirtyBottom = std::max(_dirtyBottom, y + height);
}

// With size 20 and ascender 16 the box is 10 x 14 with a 1 pixel stroke; a side gap of 2 makes the
// advance 14.
GlyphInfo FontAtlas::makeReplacementBox() {
    // A hollow rectangle about the height of a capital letter.
    int w = std::max(3, static_cast<int>(std::lround(static_cast<float>(_pixelSize) * 0.5f)));
    int h = std::max(4, static_cast<int>(std::lround(_ascender * 0.85f)));
    int stroke = std::max(1, static_cast<int>(std::lround(static_cast<float>(_pixelSize) / 14.f)));
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool edge = x < stroke || y < stroke || x >= w - stroke || y >= h - stroke;
            if (edge) pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 255;
        }
    }
    GlyphInfo box;
    box.missing = true;
    int side = std::max(1, static_cast<int>(std::lround(static_cast<float>(_pixelSize) * 0.08f)));
    box.bearingX = side;
    box.bearingY = h;
    box.advance = static_cast<float>(w + 2 * side);
    storeBitmap(pixels.data(), w, w, h, box);
    ++g_rasterisedGlyphs;
    return box;
}

// The returned reference lasts only until the atlas is cleared, which a later call for a new glyph
// can cause, so copy the value if it must survive.
const GlyphInfo& FontAtlas::getGlyph(char32_t codepoint) {
    auto it = _glyphs.find(codepoint);
    if (it != _glyphs.end()) return it->second;

    GlyphInfo glyph;
    FT_UInt index = _face ? FT_Get_Char_Index(_face->face, codepoint) : 0;
    bool blank = codepoint == U' ' || codepoint == 0xA0;
    // MISSING_GLYPH is kept away from the font so that it always yields the box. A glyph that
    // fails to load falls through to the branches below.
    if (index != 0 && codepoint != MISSING_GLYPH &&
        FT_Load_Glyph(_face->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        FT_GlyphSlot slot = _face->face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.bearingX = slot->bitmap_left;
        glyph.bearingY = slot->bitmap_top;
        glyph.advance = static_cast<float>(slot->advance.x) / 64.f;
        int width = static_cast<int>(bitmap.width);
        int height = static_cast<int>(bitmap.rows);
        // The pitch test also turns away bitmaps stored bottom-up, whose pitch is negative. A
        // glyph without pixels, such as a space, keeps just its advance.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer && bitmap.pitch >= width) {
            storeBitmap(bitmap.buffer, bitmap.pitch, width, height, glyph);
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && bitmap.buffer && bitmap.pitch * 8 >= width) {
            std::vector<uint8_t> gray(static_cast<size_t>(width) * static_cast<size_t>(height));
            for (int y = 0; y < height; ++y) {
                const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
                for (int x = 0; x < width; ++x) {
                    // Eight pixels per byte, leftmost in the highest bit: x 10 is read from byte 1
                    // with mask 0x20.
                    gray[static_cast<size_t>(y * width + x)] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                }
            }
            storeBitmap(gray.data(), width, width, height, glyph);
        }
        ++g_rasterisedGlyphs;
    } else if (blank) {
        glyph.advance =
            std::round(static_cast<float>(_pixelSize) * 0.3f);  // a font without a space still separates words
    } else {
        // One box is rasterised and shared by all missing characters, each of which then gets its
        // own entry with the same rectangle.
        auto box = _glyphs.find(MISSING_GLYPH);
        if (box != _glyphs.end()) {
            glyph = box->second;
        } else {
            glyph = makeReplacementBox();
            _glyphs.emplace(MISSING_GLYPH, glyph);
        }
    }
    // Placing the bitmap may have cleared the atlas (then only this glyph is in the new one).
    return _glyphs.insert_or_assign(codepoint, glyph).first->second;
}

// The result is in pixels, negative when the pair moves closer: a delta of -64 becomes -1. It is 0
// when the font lacks either character.
float FontAtlas::getKerning(char32_t left, char32_t right) const {
    if (!_face || !FT_HAS_KERNING(_face->face)) return 0.f;
    FT_UInt a = FT_Get_Char_Index(_face->face, left);
    FT_UInt b = FT_Get_Char_Index(_face->face, right);
    if (a == 0 || b == 0) return 0.f;
    FT_Vector delta{};
    if (FT_Get_Kerning(_face->face, a, b, FT_KERNING_DEFAULT, &delta) != 0) return 0.f;
    return static_cast<float>(delta.x) / 64.f;
}

// Returns 0 without GL and leaves the dirty range alone, so the pending rows are still uploaded
// once GL is there.
uint32_t FontAtlas::getTextureName(const Renderer& renderer) {
    if (!renderer.hasGL()) return 0;
    if (_texture == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        _texture = name;
        // A zero size never matches the atlas, which forces the full upload that allocates the
        // storage.
        _textureWidth = _textureHeight = 0;
    }
    if (_texture == 0) return 0;
    bool resized = _textureWidth != _width || _textureHeight != _height;
    // An empty dirty range means the texture already matches the bitmap.
    if (!resized && _dirtyTop >= _dirtyBottom) return _texture;
    glstate::bindTexture2D(_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (resized) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, _width, _height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, _bitmap.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        _textureWidth = _width;
        _textureHeight = _height;
    } else {
        // Whole rows are sent, so the source is one contiguous block starting at the first dirty
        // row.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, _dirtyTop, _width, _dirtyBottom - _dirtyTop, GL_ALPHA, GL_UNSIGNED_BYTE,
                        &_bitmap[static_cast<size_t>(_dirtyTop) * static_cast<size_t>(_width)]);
    }
    ++g_textureUploads;
    // An inverted range counts as empty and lets the min and max in storeBitmap start afresh: a
    // glyph at y 1 with height 20 makes it 1 to 21.
    _dirtyTop = _height;
    _dirtyBottom = 0;
    return _texture;
}

// The bitmap and glyphs remain, so the next getTextureName call can rebuild the texture without
// rasterising again.
void FontAtlas::releaseTexture() {
    if (_texture == 0) return;
    GLuint name = _texture;
    glstate::deleteTexture(name);
    glDeleteTextures(1, &name);
    _texture = 0;
    _textureWidth = _textureHeight = 0;
}

}  // namespace engine
