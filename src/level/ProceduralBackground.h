#pragma once
// The backdrop of every level and menu: a square of tiled paper with a regular grid of large, randomly
// tinted, semi-transparent dots, drawn live (a sprite per dot) or from one pre-rendered texture. One
// shared instance moves from screen to screen.

#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Node.h"

namespace engine {
class RenderTexture;
class Sprite;
class Texture2D;
}  // namespace engine

class ProceduralBackground : public engine::Node {
public:
    static constexpr int GLOBAL_GRID_COUNT = 15;
    static constexpr int UNITS_PER_GRID_STEP = 750;
    static constexpr const char* PAPER_TEXTURE = "Textures/Tileable/paper";
    static constexpr const char* DOT_TEXTURE = "Textures/ProceduralBackground/dot.png";
    // Texels of the live dots' picture per texel of the dot picture: about one a screen pixel at the
    // dots' scale (64 to 70.4 units a texel of the dot picture).
    static constexpr int LIVE_DOT_MAGNIFICATION = 64;

    struct Dot {
        engine::Vec2 position;  // world units, centred on the node's origin
        uint8_t opacity;
        float scale;
        engine::Color3B color;
    };

    static ProceduralBackground* create(int gridCount);
    ~ProceduralBackground() override;

    using engine::Node::init;
    virtual bool init(int gridCount);

    // The shared instance, created on first use (grid count 15, mode from the pre-render setting) and
    // kept for the life of the process. `detach` first removes it from its parent, for the caller to
    // add it elsewhere.
    static ProceduralBackground* getOrCreateGlobalBackground(bool detach);
    static bool hasGlobalBackground();
    // What a change of the pre-render setting does to the shared instance (nothing before it exists,
    // which reads the setting when it is made): live dots when pre-rendering is off.
    static void applyPreRenderSetting(bool preRender);

    // True: live dot sprites; false: the pre-rendered dots. The paper always shows.
    void setRenderWholeBackground(bool whole);
    bool isRenderWholeBackground() const;

    // For the next visit only: the paper and the pre-rendered dots are left out, a level drawing them
    // itself with its track's surface in them (level/SurfaceFold.h): `under` is visited before the
    // background's own nodes and `over` after them, both as if they were children of it (nodes without a
    // parent, kept alive by the caller). The live dots, when shown, are drawn in colours that the
    // surface's swatch `tint` (premultiplied) has already tinted: over the surface they then show as
    // they would under it. Every other visit draws as before.
    void foldNextVisit(const engine::Color4B& tint, engine::Node* under, engine::Node* over);
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override;
    // A live dot's colour as `tint` tints it: tint + (1 - tint alpha) x colour (straight colours; the
    // dot's own opacity stays).
    static engine::Color3B tintedDotColor(const engine::Color3B& color, const engine::Color4B& tint);

    // A new node drawing what this background draws in pre-rendered mode, sharing its textures: the
    // paper and the pre-rendered dots (for screens shown while the instance is elsewhere).
    engine::Node* shallowCopy() const;

    int getWorldSize() const { return _worldSize; }
    int getGridCount() const { return _gridCount; }
    int getTextureResolution() const { return _textureResolution; }
    // World units per texture pixel of the pre-rendered dots.
    float getUnitsPerPixel() const { return _unitsPerPixel; }
    const std::vector<Dot>& getDots() const { return _dots; }
    engine::Sprite* getPaperSprite() const { return _paperSprite; }
    engine::Node* getLiveDotsNode() const { return _liveDotsNode; }
    engine::Sprite* getStaticDotsSprite() const { return _staticDotsSprite; }

protected:
    void calculateProceduralDots();
    // The dots as sprites: of the dot picture (filtered linearly), or with `magnified` of the live dots'
    // picture (sampled nearest).
    engine::Node* getRenderNode(bool magnified) const;
    void renderStatic();
    // Colours the live dots as they are (null) or as `tint` tints them; nothing when they already are.
    void tintLiveDots(const engine::Color4B* tint);

private:
    int _worldSize = 0;
    int _gridCount = 0;
    int _textureResolution = 0;
    float _unitsPerPixel = 1.f;
    float _worldSizeFloat = 0.f;
    engine::Texture2D* _paperTexture = nullptr;    // retained
    engine::Texture2D* _dotTexture = nullptr;      // retained
    engine::Texture2D* _liveDotTexture = nullptr;  // retained; null when the dot picture cannot be read
    engine::Rect _dotRect;                         // of the dot picture (texels, y down): the part that shows
    float _dotCut = 0.f;                           // Sprite::setCornerCut of a dot
    std::vector<Dot> _dots;
    engine::Sprite* _paperSprite = nullptr;          // a child
    engine::Node* _liveDotsNode = nullptr;           // a child
    engine::Sprite* _staticDotsSprite = nullptr;     // a child
    engine::RenderTexture* _renderTarget = nullptr;  // retained
    bool _foldNextVisit = false;
    engine::Color4B _foldTint;
    engine::Node* _foldUnder = nullptr;  // for the next visit only
    engine::Node* _foldOver = nullptr;
    bool _liveDotsTinted = false;  // in the colours of _liveDotTint
    engine::Color4B _liveDotTint;

    static ProceduralBackground* globalBackground;  // retained once, never released
};
