#pragma once
// A line or block of text drawn from a TrueType font. Glyphs come from a shared atlas per font file and
// rasterised size; the label lays its text out only when the text or a setting changes and draws all of
// its glyphs in a single quad command.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderCommand.h"
#include "engine/scene/Node.h"

namespace engine {

class FontAtlas;

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// Content size = the laid-out text (or the fixed box); anchor (0.5, 0.5) by default. The layout is
// redone as soon as the text or a setting changes, so the content size is always current.
class Label : public Node {
public:
    // fontFile: asset path of a TrueType font; size in design units. dimensions (0,0): the text's own
    // size; otherwise a fixed box in which lines wrap at word boundaries (and inside a word that is
    // longer than the box).
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);

    Label();
    ~Label() override;
    bool initWithTTF(const std::string& text, const std::string& fontFile, float fontSize, const Size& dimensions,
                     TextHAlignment hAlignment, TextVAlignment vAlignment);

    void setString(const std::string& utf8);
    const std::string& getString() const { return _text; }
    // Multiplied with the node colour and opacity.
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    // (0, 0) returns to the text's own size; a zero height with a width wraps without a fixed height.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _dimensions; }
    // Wrap without a fixed box: the content width is that of the widest line. A fixed box width wins.
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    float getFontSize() const { return _fontSize; }
    void setFontSize(float size);
    const std::string& getFontFile() const { return _fontFile; }
    int getLineCount() const { return _lineCount; }
    // Design units from one baseline to the next.
    float getLineHeight() const { return _lineHeight; }

    void setOpacity(uint8_t opacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The glyph quads of the current layout (label space, design units).
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _quads; }

private:
    void updateLayout();
    // One pass over the text; false when the atlas was cleared meanwhile and the pass must be redone.
    bool layoutOnce();
    void updateQuadColors();

    std::string _text;
    std::string _fontFile;
    float _fontSize = 0.f;
    Size _dimensions;
    float _maxLineWidth = 0.f;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    Color4B _textColor = Color4B::WHITE;

    std::shared_ptr<FontAtlas> _atlas;  // shared by all labels of this font and raster size
    float _viewScale = 0.f;             // the GL view's scale the layout was made for
    float _pixelsPerUnit = 1.f;         // atlas pixels per design unit
    unsigned _atlasGeneration = 0;      // the atlas layout our texture coordinates were made for
    int _lineCount = 0;
    float _lineHeight = 0.f;
    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _quadCommand;
};

}  // namespace engine
