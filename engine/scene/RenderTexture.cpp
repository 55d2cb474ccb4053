/*
 * Draws nodes into a texture through a framebuffer object. The begin and end calls only queue
 * commands inside a render group of their own; onBegin, onClear, onCopy and onEnd do the GL work
 * later, when the renderer runs those commands. What is visited between the two calls is queued in
 * that group and so lands in the texture. A begin needs its matching end, because the group and
 * visit area stay pushed until then. A sprite over the texture shows the result when the node
 * itself is visited.
 */
#include "engine/scene/RenderTexture.h"

#include "engine/base/Log.h"
#include "engine/internal/GL.h"
#include "engine/internal/GLState.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

namespace engine {

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format) {
    auto* rt = new RenderTexture();
    if (rt->initWithSize(width, height, format)) {
        rt->autorelease();
        return rt;
    }
    // A failed init can leave a texture and a framebuffer behind; the destructor frees whatever
    // was made.
    delete rt;
    return nullptr;
}

bool RenderTexture::initWithSize(int width, int height, Texture2D::PixelFormat format) {
    if (width <= 0 || height <= 0) return false;
    if (format != Texture2D::PixelFormat::RGBA8888 && format != Texture2D::PixelFormat::RGB565) return false;
    _width = width;
    _height = height;
    _format = format;
    _texture = Texture2D::createEmpty(format, width, height);
    if (!_texture) return false;
    _texture->retain();
    // What is drawn into the target is already premultiplied by the blend functions used.
    _texture->setPremultipliedAlpha(true);
    // The current binding is put back below, so creating a target while another framebuffer is
    // bound does not redirect later drawing.
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("RenderTexture: framebuffer of %d x %d incomplete (0x%x)", width, height, status);
        return false;
    }
    // Comes after setPremultipliedAlpha, because the sprite picks its blend function from that
    // flag when it is given the texture.
    _sprite = Sprite::createWithTexture(_texture);
    _sprite->retain();
    _sprite->setScaleY(-1.f);  // the node itself shows the target upright
    return true;
}

// Each member is tested because init may have stopped halfway: an incomplete framebuffer leaves a
// texture and _fbo but no sprite. _copySource is still set if a queued copy has not run.
RenderTexture::~RenderTexture() {
    if (_copySource) _copySource->release();
    if (_sprite) _sprite->release();
    if (_texture) _texture->release();
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
}

void RenderTexture::begin() {
    _clearOnBegin = false;
    Renderer* renderer = Director::getInstance()->getRenderer();
    _groupCommand.init(_globalZOrder, *renderer);
    // The group command goes into the surrounding queue before its own queue is pushed; what is
    // added afterwards, starting with the begin command, goes inside the group.
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueId());
    renderer->pushVisitArea(Rect(0, 0, static_cast<float>(_width), static_cast<float>(_height)));
    _beginCommand.init(_globalZOrder);
    // The callback captures this, so the target must stay alive until the renderer has run the
    // queued commands.
    _beginCommand.func = [this] { onBegin(); };
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    _clearColor = Color4F(r, g, b, a);
    begin();
    _clearCommand.init(_globalZOrder);
    _clearCommand.func = [this] { onClear(); };
    Director::getInstance()->getRenderer()->addCommand(&_clearCommand);
}

void RenderTexture::beginWithCopy(RenderTexture* source) {
    if (!source || source == this || source->_width != _width || source->_height != _height ||
        source->_format != _format) {
        beginWithClear(0, 0, 0, 0);
        return;
    }
    // begin() comes first so that onBegin has saved the outer framebuffer before onCopy changes
    // the binding. The fallback above has begun too, so the caller calls end() either way.
    begin();
    // Retained before the old one is released, in case both are the same object.
    source->retain();
    if (_copySource) _copySource->release();
    _copySource = source;
    _copyCommand.init(_globalZOrder);
    _copyCommand.func = [this] { onCopy(); };
    Director::getInstance()->getRenderer()->addCommand(&_copyCommand);
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::end() {
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Queued while the group is still current, so it closes this group; the pops then undo
    // begin()'s pushes in reverse order.
    _endCommand.init(_globalZOrder);
    _endCommand.func = [this] { onEnd(); };
    renderer->addCommand(&_endCommand);
    renderer->popVisitArea();
    renderer->popGroup();
}

void RenderTexture::onBegin() {
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Read when the command runs, not when begin() is called, so onEnd returns to whatever was
    // bound at that point, which may be another target.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFbo);
    renderer->getViewport(_oldViewport);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    renderer->setViewport(0, 0, _width, _height);
    renderer->pushProjection(
        Mat4::orthographic(0, static_cast<float>(_width), 0, static_cast<float>(_height), -1024, 1024));
}

void RenderTexture::onClear() {
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void RenderTexture::onCopy() {
    if (!_copySource) return;
    // glCopyTexSubImage2D reads the bound framebuffer: the source's, into this target's texture.
    glBindFramebuffer(GL_FRAMEBUFFER, _copySource->_fbo);
    glstate::bindTexture2D(_texture->getName());
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, _width, _height);
    // Back to this target, so that the drawing queued after the copy does not land in the source.
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    _copySource->release();
    _copySource = nullptr;
}

void RenderTexture::onEnd() {
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->popProjection();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFbo));
    renderer->setViewport(_oldViewport[0], _oldViewport[1], _oldViewport[2], _oldViewport[3]);
}

bool RenderTexture::holdsTextureAlone() const {
    // One reference is the retain from initWithSize, the other the sprite's, counted only while it
    // still shows this texture: normally 2 in all. A higher count means someone else holds it.
    const uint32_t own = 1 + (_sprite && _sprite->getTexture() == _texture ? 1u : 0u);
    return _texture->getReferenceCount() == own && !AutoreleasePool::current().contains(_texture);
}

std::vector<uint8_t> RenderTexture::readPixels() {
    // Four bytes per pixel even for an RGB565 target, since GL converts to RGBA on reading: 64 x
    // 32 gives 8192 bytes. Rows are multiples of 4 bytes, so the pack alignment adds no padding.
    std::vector<uint8_t> pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4);
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    return pixels;
}

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    Node::visit(renderer, parentTransform, parentFlags);
    // The sprite is not added as a child, so it is visited by hand with this node's transform, and
    // marked dirty each time so that it follows the node.
    uint32_t flags = parentFlags | FLAGS_TRANSFORM_DIRTY;
    _sprite->visit(renderer, _modelViewTransform, flags);
}

}  // namespace engine
