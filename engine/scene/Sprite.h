#pragma once
// A textured quad: from a file, a texture (optionally a rectangle of it; a rectangle larger than the
// texture repeats it when the texture wraps with repeat) or a sprite frame. Culled when off screen.

#include <array>
#include <memory>
#include <string>

#include "engine/render/RenderCommand.h"
#include "engine/scene/Node.h"

namespace engine {

class SpriteFrame;
class Texture2D;

class Sprite : public Node {
public:
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Null (and a log line) when the cache has no frame of that name.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name);
    ~Sprite() override;

    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    virtual void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& name);
    // A new frame describing what the sprite shows now.
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }
    // Off-screen culling (on by default).
    void setCullingEnabled(bool enabled) { _cullingEnabled = enabled; }
    // Draws an octagon instead of the whole quad: each corner cut off along a diagonal through the
    // points `fraction` of a side away from it (0, the default: the quad). For a round picture on a
    // transparent ground, 1 - 1/sqrt(2) still covers its inscribed circle with 17 % fewer pixels drawn.
    void setCornerCut(float fraction);
    float getCornerCut() const { return _cornerCut; }

    void setOpacity(uint8_t opacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

protected:
    void updateVertices();
    void updateTexCoords();
    void updateColor();
    // Whether the last visibility test found the sprite on screen.
    bool _insideBounds = true;
    QuadCommand _quadCommand;

private:
    Texture2D* _texture = nullptr;  // retained
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _unflippedOffset;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _cullingEnabled = true;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    V3F_C4B_T2F_Quad _quad;
    float _cornerCut = 0.f;
    // The octagon of a corner cut, as three quads of two triangles each; made with the cut.
    std::unique_ptr<std::array<V3F_C4B_T2F_Quad, 3>> _octagon;
};

}  // namespace engine
