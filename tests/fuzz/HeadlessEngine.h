#pragma once
// What the fuzz targets of readers that make nodes share: a headless GL context (the finish, the track
// surface and the ghost load pictures and make vertex buffers), a silent log and message boxes that
// only record. Without an asset folder the pictures are the loader's stand-in, which is all the
// readers need.

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/system/MessageBox.h"

inline bool startHeadlessEngine() {
    engine::setLogSink([](const std::string&) {});
    engine::setMessageBoxesHeadless(true);
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    engine::GLView::Options options;
    options.headless = true;
    std::string error;
    static std::unique_ptr<engine::GLView> view = engine::GLView::create(options, error);
    if (!view) return false;
    view->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::SHOW_ALL);
    engine::Director::getInstance()->setOpenGLView(view.get());
    return true;
}
