/*
 * Turns a UTF-8 string into textured quads, one for each glyph that has pixels, and hands them to
 * the renderer as one command. Setters that affect the geometry store their value and call
 * updateLayout(), which picks the atlas for the current raster size and repeats layoutOnce() when
 * the atlas changed during the pass. Measuring is done in atlas pixels with y pointing up, and
 * converted to design units as the quads are built. Colour is separate: updateQuadColors()
 * rewrites the vertices without a new layout. Before drawing, draw() compares the view scale and
 * atlas generation with the remembered ones, since the atlas is shared.
 */
#include "engine/text/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/render/FontAtlas.h"
#include "engine/render/FontAtlasCache.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/text/Utf8.h"

namespace engine {

namespace {

constexpr int kMaxPixelSize = 512;  // larger text is scaled up from this raster size
constexpr int kTabSpaces = 4;

// Characters where a line may wrap (they are dropped at the end of the line).
bool isBreakingSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// A glyph between the two halves of layoutOnce(): placed along its line first, turned into a quad
// once all line widths are known.
struct PlacedGlyph {
    GlyphInfo glyph;
    float x = 0.f;  // pen position from the line's start, pixels
    int line = 0;
    bool space = false;
};

}  // namespace

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new Label();
    if (label->initWithTTF(text, fontFile, fontSize, dimensions, hAlignment, vAlignment)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

Label::Label() = default;
Label::~Label() = default;

// Stores every setting before the single updateLayout() call, which reads them all. Negative
// dimensions become 0, meaning no fixed box on that axis. The GL program may still be null here;
// draw() asks for it again.
bool Label::initWithTTF(const std::string& text, const std::string& fontFile, float fontSize, const Size& dimensions,
                        TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_COLOR));
    _text = text;
    _fontFile = fontFile;
    _fontSize = fontSize;
    _dimensions = Size(std::max(0.f, dimensions.width), std::max(0.f, dimensions.height));
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    updateLayout();
    return true;
}

void Label::setString(const std::string& utf8) {
    if (utf8 == _text) return;
    _text = utf8;
    updateLayout();
}

void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    updateQuadColors();
}

void Label::setDimensions(float width, float height) {
    Size dimensions(std::max(0.f, width), std::max(0.f, height));
    if (dimensions == _dimensions) return;
    _dimensions = dimensions;
    updateLayout();
}

void Label::setMaxLineWidth(float width) {
    width = std::max(0.f, width);
    if (width == _maxLineWidth) return;
    _maxLineWidth = width;
    updateLayout();
}

void Label::setAlignment(TextHAlignment h) { setAlignment(h, _vAlignment); }

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == _hAlignment && v == _vAlignment) return;
    _hAlignment = h;
    _vAlignment = v;
    updateLayout();
}

// The size is kept as given, so getFontSize() returns it even when it is zero, negative or not
// finite; updateLayout() then lays out with 1 instead.
void Label::setFontSize(float size) {
    if (size == _fontSize) return;
    _fontSize = size;
    updateLayout();
}

void Label::updateLayout() {
    _viewScale = FontAtlasCache::getViewScale();
    float fontSize = std::isfinite(_fontSize) && _fontSize > 0.f ? _fontSize : 1.f;
    // Rasterises at the size seen on screen: 24 units at a view scale of 1.5 give 36 pixels. 400
    // units at scale 2 would need 800 and are held at 512.
    int pixelSize = static_cast<int>(std::clamp(std::lround(fontSize * _viewScale), 1L, long{kMaxPixelSize}));
    if (!_atlas || _atlas->getPixelSize() != pixelSize) _atlas = FontAtlasCache::getFontAtlas(_fontFile, pixelSize);
    // Taken from the rounded and clamped pixel size, not from the view scale, so the text keeps
    // its requested size in units: 512 pixels for 400 units give 1.28.
    _pixelsPerUnit = static_cast<float>(pixelSize) / fontSize;
    // A pass is redone when the atlas grew or was cleared under it; a few passes always settle.
    for (int attempt = 0; attempt < 8 && !layoutOnce(); ++attempt) {
    }
    _atlasGeneration = _atlas->getGeneration();
    updateQuadColors();
}

// Places the glyphs on lines, measures the lines, then builds the quads. The line count, line
// height and content size are stored only by a pass that succeeds, but _quads is already rewritten
// before the last generation check.
bool Label::layoutOnce() {
    FontAtlas& atlas = *_atlas;
    const unsigned generation = atlas.getGeneration();
    // A fixed box width takes precedence over the maximum line width; when both are 0 the result
    // is 0 and wrapping is off. 200 units at 1.5 pixels per unit wrap at 300.
    const float wrapWidth = (_dimensions.width > 0.f ? _dimensions.width : _maxLineWidth) * _pixelsPerUnit;

    std::vector<PlacedGlyph> placed;
    std::vector<size_t> lineStarts;  // index into `placed` of each line's first glyph
    const std::u32string text = decodeUtf8(_text);
    // Empty text has no lines at all, while any other text has at least one, so lineStarts.back()
    // is valid inside the loop. A trailing newline adds an empty last line.
    if (!text.empty()) lineStarts.push_back(0);
    float pen = 0.f;
    char32_t previous = 0;
    size_t breakAt = 0;  // first glyph after the last space of the current line; 0: none

    for (char32_t c : text) {
        if (c == U'\n') {
            lineStarts.push_back(placed.size());
            pen = 0.f;
            previous = 0;
            breakAt = 0;
            continue;
        }
        if (c < 0x20 && c != U'\t') continue;  // other control characters draw nothing
        if (c == 0x7F) continue;
        PlacedGlyph item;
        item.space = isBreakingSpace(c);
        if (c == U'\t') {
            item.glyph = atlas.getGlyph(U' ');
            item.glyph.advance *= kTabSpaces;
        } else {
            item.glyph = atlas.getGlyph(c);
        }
        // Fetching a glyph can change the shared atlas, and the positions already copied into
        // `placed` would then point at the old arrangement, so the whole pass is given up.
        if (atlas.getGeneration() != generation) return false;
        // At the start of the text and after a newline `previous` is 0, so no kerning reaches
        // across the line break.
        float x = pen + (previous ? atlas.getKerning(previous, c) : 0.f);
        const size_t lineStart = lineStarts.back();
        // The ink may stick out beyond the advance: with advance 10, bearing 2 and width 11 the
        // glyph needs 13 pixels, and that is what must fit.
        float right = x + std::max(item.glyph.advance, static_cast<float>(item.glyph.bearingX + item.glyph.width));
        // A space never starts a new line, so spaces may run past the edge. The first glyph of a
        // line stays even if it is too wide; otherwise a very narrow box would produce empty
        // lines.
        if (wrapWidth > 0.f && !item.space && placed.size() > lineStart && right > wrapWidth) {
            // Wrap at the last space of the line, or inside a word that fills the whole line.
            size_t first = breakAt > lineStart ? breakAt : placed.size();
            lineStarts.push_back(first);
            // Moves the unfinished word to the start of the new line. With a width of 100 and
            // advances of 10, the last letter of "aaaa bbbbbb" would end at 110: `first` is 5, the
            // shift is 50, the five placed letters move to 0..40 and the new one goes to 50. When
            // nothing is carried over, the shift is x itself and the glyph lands at 0.
            float shift = first < placed.size() ? placed[first].x : x;
            for (size_t i = first; i < placed.size(); ++i) placed[i].x -= shift;
            x -= shift;
            breakAt = 0;
        }
        item.x = x;
        item.line = static_cast<int>(lineStarts.size()) - 1;
        pen = x + item.glyph.advance;
        previous = c;
        placed.push_back(item);
        if (item.space) breakAt = placed.size();
    }
    // Glyphs carried over by a wrap still hold the number of the line they left, so the numbers
    // are assigned again from the final line starts.
    for (size_t line = 0; line < lineStarts.size(); ++line) {
        size_t end = line + 1 < lineStarts.size() ? lineStarts[line + 1] : placed.size();
        for (size_t i = lineStarts[line]; i < end; ++i) placed[i].line = static_cast<int>(line);
    }

    // Line widths: up to the pen position after the last glyph that is not a space.
    const int lineCount = static_cast<int>(lineStarts.size());
    std::vector<float> lineWidths(static_cast<size_t>(lineCount), 0.f);
    for (const PlacedGlyph& item : placed) {
        if (!item.space) {
            float& width = lineWidths[static_cast<size_t>(item.line)];
            width = std::max(width, item.x + item.glyph.advance);
        }
    }
    float widest = 0.f;
    for (float w : lineWidths) widest = std::max(widest, w);

    const float lineHeight = atlas.getLineHeight();
    const float ascender = atlas.getAscender();
    // Spare line height is split evenly above and below the glyphs, the descender counting as
    // negative below the baseline: height 44, ascender 30 and descender -8 leave 3 pixels on top.
    const float topGap = std::max(0.f, (lineHeight - (ascender - atlas.getDescender())) * 0.5f);
    const float textHeight = static_cast<float>(lineCount) * lineHeight;
    const float boxWidth = _dimensions.width > 0.f ? _dimensions.width * _pixelsPerUnit : std::ceil(widest);
    const float boxHeight = _dimensions.height > 0.f ? _dimensions.height * _pixelsPerUnit : textHeight;
    // The box's bottom is y = 0 and this is the upper edge of the text. For a box of 100 and text
    // of 40 it is 100 at TOP, 70 at CENTER and 40 at BOTTOM. Text taller than the box is not cut:
    // it spills below, on both sides or above.
    float blockTop = boxHeight;
    if (_vAlignment == TextVAlignment::CENTER) blockTop -= (boxHeight - textHeight) * 0.5f;
    if (_vAlignment == TextVAlignment::BOTTOM) blockTop -= boxHeight - textHeight;

    const float toUnits = 1.f / _pixelsPerUnit;
    // Read only after all glyphs were fetched, because fetching may resize the atlas and the
    // texture coordinates are fractions of its size.
    const float atlasWidth = static_cast<float>(atlas.getWidth());
    const float atlasHeight = static_cast<float>(atlas.getHeight());
    _quads.clear();
    for (const PlacedGlyph& item : placed) {
        const GlyphInfo& g = item.glyph;
        // A glyph without pixels, such as a space, needs no quad; its advance has already moved
        // the glyphs after it.
        if (g.width == 0 || g.height == 0) continue;
        const float lineWidth = lineWidths[static_cast<size_t>(item.line)];
        float offset = 0.f;
        if (_hAlignment == TextHAlignment::CENTER) offset = (boxWidth - lineWidth) * 0.5f;
        if (_hAlignment == TextHAlignment::RIGHT) offset = boxWidth - lineWidth;
        // Whole pixels keep the glyphs as sharp as they were rasterised.
        float baseline = std::round(blockTop - topGap - ascender - static_cast<float>(item.line) * lineHeight);
        float left = std::round(offset + item.x) + static_cast<float>(g.bearingX);
        float top = baseline + static_cast<float>(g.bearingY);
        float x1 = left * toUnits, x2 = (left + static_cast<float>(g.width)) * toUnits;
        float y2 = top * toUnits, y1 = (top - static_cast<float>(g.height)) * toUnits;
        float u1 = static_cast<float>(g.x) / atlasWidth, u2 = static_cast<float>(g.x + g.width) / atlasWidth;
        float v1 = static_cast<float>(g.y) / atlasHeight, v2 = static_cast<float>(g.y + g.height) / atlasHeight;
        V3F_C4B_T2F_Quad quad;
        quad.tl.vertices = Vec3(x1, y2, 0);
        quad.tl.u = u1;
        quad.tl.v = v1;
        quad.bl.vertices = Vec3(x1, y1, 0);
        quad.bl.u = u1;
        quad.bl.v = v2;
        quad.tr.vertices = Vec3(x2, y2, 0);
        quad.tr.u = u2;
        quad.tr.v = v1;
        quad.br.vertices = Vec3(x2, y1, 0);
        quad.br.u = u2;
        quad.br.v = v2;
        _quads.push_back(quad);
    }
    if (atlas.getGeneration() != generation) return false;

    _lineCount = lineCount;
    _lineHeight = lineHeight * toUnits;
    setContentSize(Size(boxWidth * toUnits, boxHeight * toUnits));
    return true;
}

// Integer arithmetic in 0..255: white text with alpha 255 at a displayed opacity of 128 gives
// alpha 128 and channels of 128. The largest product, 255 * 255 * 255, fits in 32 bits.
void Label::updateQuadColors() {
    // The glyph program multiplies this colour by the atlas alpha; blending expects premultiplied colour.
    const unsigned alpha = unsigned{_textColor.a} * _displayedOpacity / 255;
    Color4B c(static_cast<uint8_t>(unsigned{_textColor.r} * _displayedColor.r * alpha / (255 * 255)),
              static_cast<uint8_t>(unsigned{_textColor.g} * _displayedColor.g * alpha / (255 * 255)),
              static_cast<uint8_t>(unsigned{_textColor.b} * _displayedColor.b * alpha / (255 * 255)),
              static_cast<uint8_t>(alpha));
    for (V3F_C4B_T2F_Quad& quad : _quads) quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = c;
}

// The colour is baked into each vertex, so this and the three overrides below refresh the quads.
// The base class goes first because updateQuadColors() reads the displayed values it maintains.
void Label::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    updateQuadColors();
}

void Label::setColor(const Color3B& color) {
    Node::setColor(color);
    updateQuadColors();
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    updateQuadColors();
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    updateQuadColors();
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    if (!_atlas) return;  // never initialised
    // The view was resized, or the shared atlas was resized or cleared by another label.
    if (FontAtlasCache::getViewScale() != _viewScale || _atlas->getGeneration() != _atlasGeneration) updateLayout();
    if (_quads.empty()) return;
    uint32_t texture = _atlas->getTextureName(*renderer);
    if (texture == 0) return;
    if (!getGLProgram()) {  // made before the GL context existed
        setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_COLOR));
        if (!getGLProgram()) return;
    }
    // Unrotated and unscaled, the glyphs are whole screen pixels away from the origin: put the origin
    // on a whole pixel too, so that they are drawn as sharp as they were rasterised.
    Mat4 modelView = transform;
    // Only the translation is rounded, in screen pixels: at a view scale of 1.5, x = 10.5 is pixel
    // 15.75, which becomes 16 and so 10.667 units. Rotated or scaled labels keep their exact
    // position.
    if (modelView.m[0] == 1.f && modelView.m[5] == 1.f && modelView.m[1] == 0.f && modelView.m[4] == 0.f) {
        modelView.m[12] = std::round(modelView.m[12] * _viewScale) / _viewScale;
        modelView.m[13] = std::round(modelView.m[13] * _viewScale) / _viewScale;
    }
    // The blend function must match the premultiplied vertex colours made by updateQuadColors().
    _quadCommand.init(_globalZOrder, texture, getGLProgram(), BlendFunc::ALPHA_PREMULTIPLIED, _quads.data(),
                      _quads.size(), modelView);
    renderer->addCommand(&_quadCommand);
}

}  // namespace engine
