#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/base/Ref.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "engine/system/FileUtils.h"

namespace engine::test {

namespace {
std::unique_ptr<GLView> g_view;
bool g_tried = false;

// At the end of every test program, whichever of its tests ran: what the frames would have freed is
// freed and the director with every engine service goes, so that the leak check sees only real leaks.
class EngineTeardown : public ::testing::Environment {
public:
    void TearDown() override {
        AutoreleasePool::current().clear();
        Director::destroyInstance();
    }
};
[[maybe_unused]] ::testing::Environment* const g_teardown = ::testing::AddGlobalTestEnvironment(new EngineTeardown);

// Tests that make the game sound (a crash, a tap) play on SDL's silent device: nothing is heard, no
// sound server is asked, and the mixer runs as it does for players. A test may name another device.
[[maybe_unused]] const int g_silentAudio = ::setenv("SDL_AUDIODRIVER", "dummy", 0);
}  // namespace

bool ensureHeadlessGL() {
    if (!g_tried) {
        g_tried = true;
        setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
        GLView::Options options;
        options.headless = true;
        options.width = 1280;
        options.height = 720;
        std::string error;
        g_view = GLView::create(options, error);
        if (g_view) {
            g_view->setDesignResolutionSize(1280, 720, ResolutionPolicy::SHOW_ALL);
            Director::getInstance()->setOpenGLView(g_view.get());
            // The view must outlive every GL object: tear down the director first at exit.
            std::atexit([] {
                Director::destroyInstance();
                g_view.reset();
            });
        } else {
            ADD_FAILURE() << "no headless GL context: " << error;
        }
        useShippedAssets();
    }
    return g_view != nullptr;
}

std::string assetsDir() { return INKSTRIDE_ASSETS; }

void useShippedAssets() {
    auto* files = FileUtils::getInstance();
    for (const auto& p : files->getSearchPaths()) {
        if (p == assetsDir() + "/") return;
    }
    files->addSearchPath(assetsDir());
}

std::string makeTempDir(const std::string& name) {
    std::filesystem::path dir =
        std::filesystem::path(INKSTRIDE_BINARY_DIR) / "test-tmp" / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace engine::test
