#pragma once
// A nine-slice image: the corners keep their size, the edges stretch along one axis and the centre
// along both, so one small image frames a box of any size. From a file or a sprite frame (rotated
// sheet frames included). Cap insets are pixels of the image, x from the left and y from the top,
// as (left, top, centre width, centre height); Rect::ZERO means the middle third. All nine parts go
// out in one quad command. With nine-slice off it is the whole image stretched to the content size.
// A new image brings its own size as the content size; set another size after it.
// Frames trimmed by the packer are sliced as their trimmed rectangle.

#include <string>
#include <vector>

#include "engine/render/RenderCommand.h"
#include "engine/scene/Node.h"

namespace engine {

class SpriteFrame;
class Texture2D;

class Scale9Sprite : public Node {
public:
    // An empty one (draws nothing until it gets a frame).
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect::ZERO);
    Scale9Sprite();
    ~Scale9Sprite() override;
    bool init() override;
    // False (and a log line) when the file cannot be loaded.
    bool initWithFile(const std::string& file, const Rect& capInsets = Rect::ZERO);
    bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);

    // Shows another image (null: nothing), at its own size. Retained.
    void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    SpriteFrame* getSpriteFrame() const { return _frame; }
    Texture2D* getTexture() const;
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    // The image's own (untrimmed) size; zero without an image.
    Size getOriginalSize() const;
    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return _contentSize; }
    void setContentSize(const Size& size) override;
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Draws only the band of the content width from `from` to `to` (fractions 0 … 1); bars use it.
    void setHorizontalFill(float from, float to);

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void setOpacity(uint8_t opacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The quads of the current image, size and fill, in node space.
    const std::vector<V3F_C4B_T2F_Quad>& getQuads() const { return _quads; }

private:
    void rebuildQuads();
    void addCell(float x0, float x1, float y0, float y1, float pxLeft, float pxRight, float pyBottom, float pyTop);
    void updateColors();

    SpriteFrame* _frame = nullptr;  // retained
    Rect _capInsets;
    bool _scale9Enabled = true;
    float _fillFrom = 0.f;
    float _fillTo = 1.f;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _command;
};

}  // namespace engine
