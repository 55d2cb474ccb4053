/*
 * Runs the frame loop and owns the services a frame needs: scheduler, actions, events, renderer
 * and texture cache. Each pass of the main loop computes a time step, runs hooks and scheduled
 * updates, switches to a queued scene, draws, presents and then clears the autorelease pool. The
 * first scene starts at once, while later ones are queued and swapped in between update and
 * drawing. The single instance is made on demand and has to be torn down in a fixed order, because
 * scenes, sprite frames and caches refer to each other's objects.
 */
#include "engine/scene/Director.h"

#include <climits>

#include "engine/actions/ActionManager.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/input/EventDispatcher.h"
#include "engine/internal/GL.h"
#include "engine/internal/GLState.h"
#include "engine/render/FontAtlasCache.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/StatsOverlay.h"
#include "engine/scene/TransitionFade.h"
#include "engine/scene/View.h"

namespace engine {

namespace {
Director* g_director = nullptr;
// Frames longer than this (a debugger stop, a slow load) are clamped so nothing jumps.
constexpr float kMaxDeltaTime = 0.25f;
}  // namespace

Director* Director::getInstance() {
    if (!g_director) g_director = new Director();
    return g_director;
}

// Shuts down from the users of resources to their owners: scenes first, then actions, sprite
// frames, textures and renderer. Calling it without an instance does nothing.
void Director::destroyInstance() {
    if (!g_director) return;
    Director* d = g_director;
    if (d->_runningScene) {
        d->_runningScene->onExitTransitionDidStart();
        d->_runningScene->onExit();
        d->_runningScene->cleanup();
        d->_runningScene->release();
        d->_runningScene = nullptr;
        d->_eventDispatcher->setSceneRoot(nullptr);
    }
    // A queued scene was never entered, so it is released without any exit calls.
    if (d->_nextScene) {
        d->_nextScene->release();
        d->_nextScene = nullptr;
    }
    // Objects freed by the pool may still look up the director: keep it alive while draining.
    AutoreleasePool::current().clear();
    d->_actionManager->removeAllActions();
    // Sprite frames retain their textures, so they go before the texture cache is emptied. The
    // cache pointer is then withdrawn, before the object it points to is destroyed.
    SpriteFrameCache::destroyInstance();
    SpriteFrameCache::setTextureCache(nullptr);
    d->_textureCache->removeAllTextures();
    d->_renderer->clean();
    // A second drain frees what the steps above may have put into the pool, while the renderer and
    // texture cache still exist.
    AutoreleasePool::current().clear();
    d->_renderer.reset();
    d->_textureCache.reset();
    FontAtlasCache::purge();
    GLProgramCache::destroyInstance();
    d->_eventDispatcher->removeAllEventListeners();
    delete d;
    // Cleared only after the delete, so a destructor that asks for the director does not create a
    // new one.
    g_director = nullptr;
}

Director::Director()
    : _scheduler(std::make_unique<Scheduler>()),
      _actionManager(std::make_unique<ActionManager>()),
      _eventDispatcher(std::make_unique<EventDispatcher>()),
      _renderer(std::make_unique<Renderer>()),
      _textureCache(std::make_unique<TextureCache>()),
      _stats(std::make_unique<StatsOverlay>()) {
    SpriteFrameCache::setTextureCache(_textureCache.get());
    // Actions run before any node's update, every frame.
    ActionManager* actions = _actionManager.get();
    _scheduler->scheduleUpdate(actions, INT_MIN, false, [actions](float dt) { actions->update(dt); });
}

Director::~Director() {
    // The scheduled function holds a raw pointer to the action manager, so it is removed here,
    // while both objects are still alive.
    if (_scheduler) _scheduler->unscheduleAllForTarget(_actionManager.get());
}

// The view is stored but not owned. With null the main loop still updates the scene but draws and
// presents nothing.
void Director::setOpenGLView(View* view) {
    _glView = view;
    if (view) {
        _renderer->initGLView();
        // GL state remembered from before may not be true of the new view, so it is discarded
        // after the renderer has been set up.
        glstate::invalidate();
    }
}

Size Director::getWinSize() const { return _glView ? _glView->getDesignResolutionSize() : Size(1280, 720); }

Size Director::getVisibleSize() const { return _glView ? _glView->getVisibleSize() : Size(1280, 720); }

Vec2 Director::getVisibleOrigin() const { return _glView ? _glView->getVisibleOrigin() : Vec2::ZERO; }

Mat4 Director::getProjection() const {
    Size s = getWinSize();
    return Mat4::orthographic(0, s.width, 0, s.height, -1024, 1024);
}

// Only the first scene is entered immediately; with a scene already running the call becomes a
// queued replacement.
void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (_runningScene) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    _runningScene = scene;
    _eventDispatcher->setSceneRoot(scene);
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    // Queuing the same scene twice must not retain it twice, since the switch gives back only one
    // reference.
    if (scene == _nextScene) return;
    scene->retain();
    // The last request before the switch wins; a scene queued earlier is dropped without being
    // entered.
    if (_nextScene) _nextScene->release();
    _nextScene = scene;
}

void Director::replaceSceneWithFade(Scene* scene, float duration, const Color3B& color) {
    if (!scene) return;
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    TransitionFade* fade = TransitionFade::create(duration, scene, _runningScene, color);
    // The fade takes the place of the new scene in the queue. If none could be created, the scene
    // is switched to directly.
    replaceScene(fade ? static_cast<Scene*>(fade) : scene);
}

// Needs a queued scene, whose reference passes to _runningScene. Going from A to B exits A and
// enters B. Going from A to a fade leaves A without exit calls, as the fade was created with it
// and still shows it. Going from the fade to B exits the fade, and B is not entered again if it is
// already running.
void Director::setNextScene() {
    // Both types are determined up front, because the old scene may be freed before the result is
    // used.
    bool runningIsTransition = dynamic_cast<TransitionFade*>(_runningScene) != nullptr;
    bool nextIsTransition = dynamic_cast<TransitionFade*>(_nextScene) != nullptr;
    Scene* old = _runningScene;
    if (!nextIsTransition && old) {
        // A finished transition has already shown and entered the incoming scene.
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    _runningScene = _nextScene;
    // Cleared before the new scene is entered, so a replacement requested from its onEnter is
    // queued for the next frame and not lost.
    _nextScene = nullptr;
    _eventDispatcher->setSceneRoot(_runningScene);
    if (old) old->release();
    // `old` may be dangling by now; it is only tested for null, not dereferenced.
    bool alreadyEntered = runningIsTransition && old && _runningScene->isRunning();
    if (!alreadyEntered) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// A fixed step bypasses the clock. Otherwise the step is the time since the last call: 16667
// microseconds give about 0.0167 s, a pause of 2 s is cut to 0.25 s, and a clock that went
// backwards gives 0. A negative last time means there is no previous frame, so the step is 0.
float Director::computeDeltaTime() {
    if (_fixedDeltaTime > 0.f) return _fixedDeltaTime;
    int64_t now = Clock::nowMicroseconds();
    float dt = 0.f;
    if (_lastFrameMicroseconds >= 0) dt = static_cast<float>(now - _lastFrameMicroseconds) * 1e-6f;
    _lastFrameMicroseconds = now;
    if (dt < 0.f) dt = 0.f;
    if (dt > kMaxDeltaTime) dt = kMaxDeltaTime;
    return dt;
}

void Director::stopAnimation() { _invalid = true; }

void Director::startAnimation() {
    _invalid = false;
    _lastFrameMicroseconds = -1;  // the time spent in the background is not a frame
}

void Director::mainLoop() {
    // A skipped frame does nothing at all: the pool is not cleared and the frame count stays.
    if (_purgeRequested || _invalid) return;
    _deltaTime = computeDeltaTime();
    // With a fixed step the engine clock is moved along by the same amount, before hooks and
    // updates, so code reading it sees time that agrees with the step.
    if (_fixedDeltaTime > 0.f) Clock::advance(_deltaTime);
    for (auto& hook : _frameHooks) hook();
    _scheduler->update(_deltaTime);
    // Switching after the updates keeps a scene from being torn down in the middle of them, and
    // switching before drawing lets the new scene appear in this same frame.
    if (_nextScene) setNextScene();
    if (_glView) {
        drawScene();
        for (const std::string& path : _screenshots) {
            Image image;
            // The frame is read before the buffers are swapped, as the back buffer's contents are
            // undefined afterwards.
            if (_glView->readFrame(image) && image.saveToPNG(path)) {
                log("Screenshot written to %s", path.c_str());
            } else {
                log("Screenshot to %s failed", path.c_str());
            }
        }
        // Failed requests are dropped too, so they are not retried on every frame. Without a view
        // the list is kept until there is one.
        _screenshots.clear();
        _glView->swapBuffers();
    }
    // Autoreleased objects live until here; whatever is needed in the next frame must have been
    // retained by now.
    AutoreleasePool::current().clear();
    ++_totalFrames;
}

void Director::drawScene() { drawContent(_runningScene, _displayStats); }

// Presents one picture outside the main loop without advancing time, running updates or clearing
// the pool.
void Director::drawInterimFrame(Node* content) {
    if (!_glView || !content) return;
    drawContent(content, false);
    _glView->swapBuffers();
}

void Director::drawContent(Node* root, bool withStats) {
    if (!_glView) return;
    // The counts are saved before the reset, because this frame's own are not complete until it is
    // rendered; the overlay therefore shows those of the previous drawing.
    unsigned lastBatches = _renderer->getDrawnBatches();
    unsigned lastVertices = _renderer->getDrawnVertices();
    _renderer->resetStats();
    Size frame = _glView->getFrameSize();
    // The whole frame is cleared, not just the viewport, so borders around a smaller viewport come
    // out black.
    _renderer->clearScreen(static_cast<int>(frame.width), static_cast<int>(frame.height), Color4F(0, 0, 0, 1));
    Rect vp = _glView->getViewportRect();
    _renderer->setViewport(static_cast<int>(vp.origin.x), static_cast<int>(vp.origin.y),
                           static_cast<int>(vp.size.width), static_cast<int>(vp.size.height));
    _renderer->setProjection(getProjection());
    Size visible = getVisibleSize();
    Vec2 origin = getVisibleOrigin();
    _renderer->pushVisitArea(Rect(origin, visible));
    if (root) root->visit(_renderer.get(), Mat4::IDENTITY, 0);
    _renderer->popVisitArea();
    // Drawn after the visit area is popped and after the content, so the numbers are added on top
    // of the scene.
    if (withStats) _stats->draw(_renderer.get(), lastBatches, lastVertices, _deltaTime);
    _renderer->render();
}

}  // namespace engine
