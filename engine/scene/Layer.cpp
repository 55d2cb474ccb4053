/*
 * Provides a node of the design size that can take touches, and a variant that fills its area with
 * one colour. Turning touch on creates a listener that forwards to the virtual handlers here, and
 * the retained pointer to it doubles as the enabled state. The coloured variant runs the base
 * init, then on drawing rebuilds one quad from its size and displayed colour and queues it with
 * the renderer.
 */
#include "engine/scene/Layer.h"

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace engine {

Layer* Layer::create() { return createAutoreleased<Layer>(); }

// The position names the bottom-left corner, while the middle anchor still serves as the pivot, so
// a layer scales and rotates about its centre.
bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

Layer::~Layer() {
    if (_touchListener) {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
    }
}

// The listener is retained because later calls still use the pointer. The early return keeps a
// repeated enable from registering a second one.
void Layer::setTouchEnabled(bool enabled) {
    if (enabled == isTouchEnabled()) return;
    if (enabled) {
        _touchListener = EventListenerTouchOneByOne::createForwardingTo(this, _swallowsTouches);
        _touchListener->retain();
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void Layer::setSwallowsTouches(bool swallow) {
    // Kept even while touch is off, since setTouchEnabled passes it to the next listener it
    // creates.
    _swallowsTouches = swallow;
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

bool Layer::onTouchBegan(Touch*) { return false; }
void Layer::onTouchMoved(Touch*) {}
void Layer::onTouchEnded(Touch*) {}
void Layer::onTouchCancelled(Touch*) {}

// Lives as long as the layer, because the renderer is handed a pointer to the command and runs it
// after draw() has returned.
struct LayerColor::Impl {
    V3F_C4B_T2F_Quad quad;
    QuadCommand command;
};

LayerColor* LayerColor::create() { return createAutoreleased<LayerColor>(); }

LayerColor* LayerColor::create(const Color4B& color) {
    auto* l = new LayerColor();
    if (l->initWithColor(color)) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* l = new LayerColor();
    if (l->initWithColor(color, width, height)) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

// With opacity 0, draw() queues nothing until the opacity is raised.
bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color) {
    Size s = Director::getInstance()->getWinSize();
    return initWithColor(color, s.width, s.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // The base init applies the full design size, so the requested size has to be set after it.
    if (!Layer::init()) return false;
    if (!_impl) _impl = new Impl();
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    // Written straight to both pairs of fields; a cascading parent multiplies its own values in
    // when the layer is added.
    _realColor = _displayedColor = Color3B(color.r, color.g, color.b);
    _realOpacity = _displayedOpacity = color.a;
    setContentSize(Size(width, height));
    return true;
}

LayerColor::~LayerColor() { delete _impl; }

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    if (!_impl || _displayedOpacity == 0) return;
    Texture2D* white = renderer->getWhiteTexture();
    if (!white) return;
    Color4B c(_displayedColor, _displayedOpacity);
    auto& q = _impl->quad;
    float w = _contentSize.width, h = _contentSize.height;
    q.bl.vertices = Vec3(0, 0, 0);
    q.br.vertices = Vec3(w, 0, 0);
    q.tl.vertices = Vec3(0, h, 0);
    q.tr.vertices = Vec3(w, h, 0);
    q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
    // Sample the middle of the single white texel.
    q.bl.u = q.br.u = q.tl.u = q.tr.u = 0.5f;
    q.bl.v = q.br.v = q.tl.v = q.tr.v = 0.5f;
    _impl->command.init(_globalZOrder, white->getName(), getGLProgram(), _blendFunc, &q, 1, transform);
    renderer->addCommand(&_impl->command);
}

}  // namespace engine
