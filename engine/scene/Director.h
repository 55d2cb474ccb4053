#pragma once
// The director owns the frame loop and the engine's shared services: scheduler, action manager,
// event dispatcher, renderer and texture cache. It runs one scene at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class Node;
class Renderer;
class Scene;
class Scheduler;
class StatsOverlay;
class TextureCache;
class View;

class Director {
public:
    static Director* getInstance();
    // Tears down the running scene and every service (end of the process, and between tests).
    static void destroyInstance();

    Scheduler* getScheduler() const { return _scheduler.get(); }
    ActionManager* getActionManager() const { return _actionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }
    Renderer* getRenderer() const { return _renderer.get(); }
    TextureCache* getTextureCache() const { return _textureCache.get(); }

    // The view drawn on (the shell's window or headless surface); not owned.
    void setOpenGLView(View* view);
    View* getOpenGLView() const { return _glView; }

    // --- scenes ------------------------------------------------------------------------------
    void runWithScene(Scene* scene);
    // Takes effect before the next frame; the old scene exits then.
    void replaceScene(Scene* scene);
    // Fades the current scene out to `color` over half of `duration`, then the new one in.
    void replaceSceneWithFade(Scene* scene, float duration, const Color3B& color);
    Scene* getRunningScene() const { return _runningScene; }

    // --- screen ------------------------------------------------------------------------------
    // Design size (what the game lays out against).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setDisplayStats(bool display) { _displayStats = display; }
    bool isDisplayStats() const { return _displayStats; }

    // --- frame loop --------------------------------------------------------------------------
    // One frame: time, scheduler (actions run as a scheduled update), scene change, visit, render, swap.
    void mainLoop();
    // dt = this value every frame (and the virtual clock) when > 0; the wall clock otherwise.
    void setFixedDeltaTime(float dt) { _fixedDeltaTime = dt; }
    float getDeltaTime() const { return _deltaTime; }
    uint64_t getTotalFrames() const { return _totalFrames; }
    // Background: no frames are updated or drawn while stopped.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return !_invalid; }
    // Ends the application at the end of the current frame.
    void end() { _purgeRequested = true; }
    bool isEndRequested() const { return _purgeRequested; }

    // Draws the running scene into the current framebuffer (used by the frame loop and screenshots).
    void drawScene();
    // Draws `content` alone (design coordinates, not part of any scene) as a whole frame and shows it at
    // once: a progress indication during long work inside a frame or at launch. The running scene, the
    // clock, the scheduler and the frame count are left as they are.
    void drawInterimFrame(Node* content);
    // Writes a PNG of the next frame drawn (after drawing, before the swap).
    void requestScreenshot(const std::string& path) { _screenshots.push_back(path); }
    // Called once per frame before the scheduler, e.g. to deliver HTTP answers on the main thread.
    void addFrameHook(std::function<void()> hook) { _frameHooks.push_back(std::move(hook)); }

    // Projection of the design area, used for the frame's main pass.
    Mat4 getProjection() const;

private:
    Director();
    ~Director();
    void setNextScene();
    // Clears the framebuffer and draws `root` (may be null) into the design area.
    void drawContent(Node* root, bool withStats);
    float computeDeltaTime();

    std::unique_ptr<Scheduler> _scheduler;
    std::unique_ptr<ActionManager> _actionManager;
    std::unique_ptr<EventDispatcher> _eventDispatcher;
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<TextureCache> _textureCache;
    std::unique_ptr<StatsOverlay> _stats;
    View* _glView = nullptr;

    Scene* _runningScene = nullptr;  // retained
    Scene* _nextScene = nullptr;     // retained
    bool _displayStats = false;
    bool _invalid = false;
    bool _purgeRequested = false;
    float _fixedDeltaTime = 0.f;
    float _deltaTime = 0.f;
    int64_t _lastFrameMicroseconds = -1;
    uint64_t _totalFrames = 0;
    std::vector<std::function<void()>> _frameHooks;
    std::vector<std::string> _screenshots;
};

}  // namespace engine
