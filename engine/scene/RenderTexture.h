#pragma once
// An off-screen target: begin (optionally clearing), visit nodes, end; the queued commands draw into
// the target when the renderer runs (call Director's renderer render() to have them executed now).
// Inside, one unit is one texture pixel, origin bottom left. The texture's first row is the bottom of
// what was drawn, so a sprite showing it is upside down unless scaled by -1 in y.

#include "engine/render/RenderCommand.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite;

class RenderTexture : public Node {
public:
    static RenderTexture* create(int width, int height,
                                 Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888);
    bool initWithSize(int width, int height, Texture2D::PixelFormat format);
    ~RenderTexture() override;

    void begin();
    void beginWithClear(float r, float g, float b, float a);
    // Begins with a copy of what `source` holds (same size and pixel format; retained until the copy
    // has run): a texel-for-texel copy, far cheaper than drawing the same picture again. Falls back to
    // a clear to transparent black when the two do not match.
    void beginWithCopy(RenderTexture* source);
    void end();
    // Clears now (queues a clear, as begin/end do).
    void clear(float r, float g, float b, float a);
    void setClearColor(const Color4F& color) { _clearColor = color; }

    // A sprite over the target's texture (drawn when the render texture node itself is visited).
    Sprite* getSprite() const { return _sprite; }
    Texture2D* getTexture() const { return _texture; }
    // True when nothing but the target itself holds its texture (no sprite elsewhere shows it, no
    // autorelease pending): what is drawn into it next is seen by nobody else.
    bool holdsTextureAlone() const;
    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }

    // Reads the texture back (RGBA8888 rows from the bottom, as GL stores them). Needs the commands run.
    std::vector<uint8_t> readPixels();

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

private:
    void onBegin();
    void onEnd();
    void onClear();
    void onCopy();

    int _width = 0, _height = 0;
    Texture2D::PixelFormat _format = Texture2D::PixelFormat::RGBA8888;
    RenderTexture* _copySource = nullptr;  // retained from beginWithCopy until the copy has run
    unsigned _fbo = 0;
    unsigned _depthRb = 0;
    Texture2D* _texture = nullptr;  // retained
    Sprite* _sprite = nullptr;      // retained
    Color4F _clearColor{0, 0, 0, 0};
    bool _clearOnBegin = false;
    int _oldFbo = 0;
    int _oldViewport[4] = {0, 0, 0, 0};
    GroupCommand _groupCommand;
    CustomCommand _beginCommand, _endCommand, _clearCommand, _copyCommand;
};

}  // namespace engine
