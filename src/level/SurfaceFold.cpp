#include "level/SurfaceFold.h"

#include <cmath>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/GLProgram.h"
#include "engine/render/RenderCommand.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "level/ProceduralBackground.h"
#include "level/TexturedPolygon.h"
#include "level/Track.h"

// Draws a polygon with layers, visited by the background as if it were a child of it; the polygon's
// coordinates are the surface's (the ground's triangles and the square are in them).
class FoldPart : public engine::Node {
public:
    static FoldPart* create(TexturedPolygon* polygon) { return engine::createAutoreleased<FoldPart>(polygon); }
    virtual bool init(TexturedPolygon* polygon) {
        if (!Node::init()) return false;
        _polygon = polygon;
        polygon->retain();
        return true;
    }
    ~FoldPart() override {
        if (_polygon) _polygon->release();
    }

    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t /*flags*/) override {
        _polygon->drawWithLayers(renderer, transform * _toFrame, &_layers);
    }

    TexturedPolygon* _polygon = nullptr;  // retained
    engine::Mat4 _toFrame;                // the background's coordinates of the surface's, set by begin()
    engine::MeshLayers _layers;           // read when the frame is drawn
};

namespace {

// Sprite coordinates -> the texture coordinates the sprite's quad gives them (exact for any rectangle,
// flip or rotation of its texture: the quad's coordinates are affine in its corners).
engine::Mat4 textureMapOf(const engine::Sprite* sprite) {
    const engine::V3F_C4B_T2F_Quad& q = sprite->getQuad();
    const float e1x = q.br.vertices.x - q.bl.vertices.x, e1y = q.br.vertices.y - q.bl.vertices.y;
    const float e2x = q.tl.vertices.x - q.bl.vertices.x, e2y = q.tl.vertices.y - q.bl.vertices.y;
    const float det = e1x * e2y - e1y * e2x;
    engine::Mat4 map;
    if (det == 0.f) return map;
    // Per coordinate c: the gradient g with g . e1 = dc1 and g . e2 = dc2.
    auto row = [&](float c0, float c1, float c2, int r) {
        const float d1 = c1 - c0, d2 = c2 - c0;
        const float gx = (d1 * e2y - d2 * e1y) / det, gy = (e1x * d2 - e2x * d1) / det;
        map.m[0 + r] = gx;
        map.m[4 + r] = gy;
        map.m[12 + r] = c0 - gx * q.bl.vertices.x - gy * q.bl.vertices.y;
    };
    row(q.bl.u, q.br.u, q.tl.u, 0);
    row(q.bl.v, q.br.v, q.tl.v, 1);
    return map;
}

// Surface coordinates -> the texture coordinates of `sprite` at the same place.
engine::Mat4 textureMatrix(const engine::Sprite* sprite, const engine::Mat4& surfaceToWorld) {
    return textureMapOf(sprite) * sprite->getNodeToWorldTransform().getInversed() * surfaceToWorld;
}

}  // namespace

std::unique_ptr<SurfaceFold> SurfaceFold::create(engine::Node* parent, Track* track, ProceduralBackground* background) {
    if (!parent || !track || !background || !track->getSurface() || !track->getGround() ||
        !background->getStaticDotsSprite())
        return nullptr;
    const engine::GLProgramCache* programs = engine::GLProgramCache::getInstance();
    if (!programs->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_MAPPED_TINTED) ||
        !programs->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_MAPPED_LAYERED_TINTED))
        return nullptr;
    std::unique_ptr<SurfaceFold> fold(new SurfaceFold());
    TexturedPolygon* surface = track->getSurface();
    if (!engine::Texture2D::uniformColorOf(surface->getTexture()->getName(), fold->_tint)) return nullptr;
    fold->_parent = parent;
    fold->_track = track;
    fold->_background = background;
    fold->_surface = surface;
    surface->retain();
    fold->_ground = FoldPart::create(track->getGround());
    // The background's square in two triangles, in the surface's coordinates like the ground.
    const float h = static_cast<float>(background->getWorldSize()) * 0.5f;
    const std::vector<engine::Vec3> square{{-h, -h, 0.f}, {h, -h, 0.f}, {h, h, 0.f},
                                           {-h, -h, 0.f}, {h, h, 0.f},  {-h, h, 0.f}};
    TexturedPolygon* squarePolygon = h > 0.f ? TexturedPolygon::create(square, Track::SURFACE_TEXTURE, 1.f) : nullptr;
    fold->_square = squarePolygon ? FoldPart::create(squarePolygon) : nullptr;
    if (!fold->_ground || !fold->_square) return nullptr;
    fold->_ground->retain();
    fold->_square->retain();
    return fold;
}

SurfaceFold::~SurfaceFold() {
    if (_surface) _surface->release();
    if (_square) _square->release();
    if (_ground) _ground->release();
}

bool SurfaceFold::begin() {
    TexturedPolygon* surface = _track->getSurface();
    engine::Sprite* paper = _background->getPaperSprite();
    engine::Sprite* dots = _background->getStaticDotsSprite();
    if (!_enabled || _background->getParent() != _parent || !_background->isVisible() || !paper->isVisible() || !dots ||
        !_track->isVisible() || !surface || surface != _surface || !surface->isVisible())
        return false;
    const engine::Mat4 surfaceToWorld = surface->getNodeToWorldTransform();
    const engine::Mat4 backgroundFromWorld = _background->getNodeToWorldTransform().getInversed();
    const engine::Mat4 paperMap = textureMatrix(paper, surfaceToWorld);
    const engine::Mat4 dotsMap = textureMatrix(dots, surfaceToWorld);
    const engine::Mat4 toFrame = backgroundFromWorld * surfaceToWorld;
    const bool liveDots = _background->isRenderWholeBackground();
    for (FoldPart* part : {_square, _ground}) {
        part->_toFrame = toFrame;
        part->_layers.texture = paper->getTexture()->getName();
        part->_layers.textureMatrix = paperMap;
        part->_layers.overTexture = dots->getTexture()->getName();
        part->_layers.overTextureMatrix = dotsMap;
        part->_layers.tint = engine::Color4F(0.f, 0.f, 0.f, 0.f);
    }
    // The square is the surface wherever the ground leaves it: the paper (and the dots, unless the live
    // ones go over it) under the swatch.
    if (liveDots) _square->_layers.overTexture = 0;
    _square->_layers.tint = engine::Color4F(_tint);
    // The square under the background's live dots, the ground over them.
    _background->foldNextVisit(_tint, _square, _ground);
    surface->setVisible(false);
    return true;
}

void SurfaceFold::end() {
    if (TexturedPolygon* surface = _track->getSurface()) surface->setVisible(true);
}
