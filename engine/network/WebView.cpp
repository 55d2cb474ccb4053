/*
 * A scene node that shows a web page through an exchangeable backend. The view forwards loading,
 * touch, visibility and frame changes to the backend, which reports back through the backend...
 * methods; these update the address, title and loading strip and run the caller's callbacks. If
 * the backend does not draw pages, the node shows its own panel of coloured layers and handles
 * touches itself. Visibility follows actual drawing: visit() marks the view as shown, and update()
 * hides it once frames pass without a visit.
 */
#include "engine/network/WebView.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/network/HttpClient.h"
#include "engine/network/WebViewNavigator.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"

namespace engine {

namespace {

constexpr float TITLE_BAR_HEIGHT = 40.f;
constexpr float LOADING_STRIP_HEIGHT = 4.f;
const char* const LOAD_KEY = "WebView.load";

WebView::BackendFactory g_backendFactory;

// A factory that returns null is treated like no factory, so the navigator is the fallback in both
// cases.
std::unique_ptr<WebViewBackend> makeBackend() {
    if (g_backendFactory) {
        if (auto backend = g_backendFactory()) return backend;
    }
    return std::make_unique<WebViewNavigator>();
}

}  // namespace

WebView* WebView::create() { return create(makeBackend()); }

WebView* WebView::create(std::unique_ptr<WebViewBackend> backend) {
    auto* view = new WebView();
    if (view->init(std::move(backend))) {
        view->autorelease();
        return view;
    }
    // Deleted directly, since a view that failed to initialise was never handed to the autorelease
    // pool.
    delete view;
    return nullptr;
}

void WebView::setBackendFactory(BackendFactory factory) { g_backendFactory = std::move(factory); }

bool WebView::init() { return init(makeBackend()); }

// The backend must be stored before buildPanel(), which asks it whether it draws pages and passes
// it the touch setting.
bool WebView::init(std::unique_ptr<WebViewBackend> backend) {
    if (!backend || !Node::init()) return false;
    _backend = std::move(backend);
    _backend->setHost(this);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    buildPanel();
    scheduleUpdate();
    return true;
}

WebView::~WebView() {
    // The backend goes first: it must not call back into a half-destroyed view.
    _backend.reset();
    if (_touchListener) {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
    }
}

void WebView::buildPanel() {
    _page = LayerColor::create(Color4B(255, 255, 255, 255), 0, 0);
    _titleBar = LayerColor::create(Color4B(232, 232, 232, 255), 0, 0);
    _loadingStrip = LayerColor::create(Color4B(66, 133, 244, 255), 0, 0);
    addChild(_page, 0, "page");
    addChild(_titleBar, 1, "titleBar");
    addChild(_loadingStrip, 2, "loadingStrip");
    const bool panel = !_backend->drawsPages();
    _page->setVisible(panel);
    _titleBar->setVisible(panel);
    layoutPanel();
    updateLoadingStrip();
    // Applies the current flag again now that a backend exists, which also creates the touch
    // listener if one is needed.
    setTouchEnabled(_touchEnabled);
}

void WebView::layoutPanel() {
    // The size can be set before the panel is built; buildPanel() does the layout itself
    // afterwards.
    if (!_page) return;
    const Size size = getContentSize();
    // The bar takes at most a quarter of the height: a view 100 high gets 25, one 400 high gets
    // the full 40.
    const float barHeight = std::min(TITLE_BAR_HEIGHT, size.height / 4.f);
    _page->setContentSize(Size(size.width, size.height - barHeight));
    _page->setPosition(Vec2::ZERO);
    _titleBar->setContentSize(Size(size.width, barHeight));
    _titleBar->setPosition(0, size.height - barHeight);
    const float stripHeight = std::min(LOADING_STRIP_HEIGHT, barHeight);
    _loadingStrip->setContentSize(Size(size.width, stripHeight));
    _loadingStrip->setPosition(0, size.height - barHeight);
}

void WebView::update(float dt) {
    (void)dt;
    // A view that was not drawn in the last frame (a parent hidden, the view culled) is off screen.
    if (_shown && Director::getInstance()->getTotalFrames() > _drawnFrame + 1) setShown(false);
    RefPtr<WebView> keepAlive(this);  // the backend's callbacks may remove this view from the scene
    _backend->update();
    updateLoadingStrip();
}

void WebView::setShown(bool shown) {
    // The backend hears only of changes, although visit() calls this on every drawn frame.
    if (shown == _shown) return;
    _shown = shown;
    _backend->setVisible(shown);
}

void WebView::onExit() {
    setShown(false);
    Node::onExit();
}

void WebView::updateLoadingStrip() {
    if (_loadingStrip) _loadingStrip->setVisible(!_backend->drawsPages() && isLoading());
}

// The panel has no text yet: getPanelText() is what the label will show (see the header).
void WebView::updateTitleLabel() {}

// Stops the current load at once but starts the new one from the scheduler, so the backend's
// callbacks do not run inside the caller's loadURL(). Until then the entry under LOAD_KEY makes
// isLoading() true.
void WebView::loadURL(const std::string& url) {
    _backend->stopLoading();
    scheduleOnce(
        [this, url](float) {
            _backend->loadURL(url);
            updateLoadingStrip();
        },
        0.f, LOAD_KEY);
    updateLoadingStrip();
}

void WebView::stopLoading() {
    // A load still waiting in the scheduler is unknown to the backend, so it has to be cancelled
    // separately.
    unschedule(LOAD_KEY);
    _backend->stopLoading();
    updateLoadingStrip();
}

bool WebView::isLoading() const { return isScheduled(LOAD_KEY) || _backend->isLoading(); }

void WebView::setScalesPageToFit(bool scales) {
    _scalesPageToFit = scales;
    _backend->setScalesPageToFit(scales);
}

void WebView::setTouchEnabled(bool enabled) {
    _touchEnabled = enabled;
    _backend->setTouchEnabled(enabled);
    if (_backend->drawsPages()) return;  // the browser view takes its own touches
    if (enabled && !_touchListener) {
        _touchListener = EventListenerTouchOneByOne::create();
        // The view keeps this pointer, so it holds its own reference, released when touch is
        // disabled or in the destructor.
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        // Captures the bare pointer, so the listener must be removed before the view is gone.
        _touchListener->onTouchBegan = [this](Touch* touch) { return touchBegan(touch->getLocation()); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else if (!enabled && _touchListener) {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

// Claims a touch only if the view and all its ancestors are visible and the point lies inside. As
// the listener swallows touches, a claimed one does not reach nodes below.
bool WebView::touchBegan(const Vec2& location) const {
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    const Size size = getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(convertToNodeSpace(location));
}

void WebView::setContentSize(const Size& size) {
    Node::setContentSize(size);
    layoutPanel();
}

void WebView::setVisible(bool visible) {
    Node::setVisible(visible);
    // Shown again once it is drawn.
    if (_backend && !visible) setShown(false);
}

void WebView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Node::visit(renderer, parentTransform, parentFlags);
    // A browser backend places its own view over the GL surface: tell it where this node is drawn.
    if (!isVisible()) return;
    // update() compares against this number: drawn in frame 10, the view still counts as shown at
    // 11 and is hidden at 12.
    _drawnFrame = Director::getInstance()->getTotalFrames();
    const Size size = getContentSize();
    const Vec2 bottomLeft = convertToWorldSpace(Vec2::ZERO);
    const Vec2 topRight = convertToWorldSpace(Vec2(size.width, size.height));
    // Minimum and absolute difference keep the origin at the lower left and the size positive even
    // if a negative scale swaps the corners.
    const Rect frame(std::min(bottomLeft.x, topRight.x), std::min(bottomLeft.y, topRight.y),
                     std::abs(topRight.x - bottomLeft.x), std::abs(topRight.y - bottomLeft.y));
    // The frame is sent only when it changed, and before setShown(), so the backend knows its
    // place when it becomes visible.
    if (!(frame == _lastFrame)) {
        _lastFrame = frame;
        _backend->setFrame(frame);
    }
    setShown(true);
}

void WebView::cleanup() {
    // Cancels the scheduled load, whose lambda holds a bare pointer to this view.
    stopLoading();
    Node::cleanup();
}

bool WebView::backendShouldStartLoading(const std::string& url) {
    RefPtr<WebView> keepAlive(this);  // the callback may remove this view from the scene
    // Calls a copy, because the callback may replace _onShouldStart while it is running. With no
    // callback set, every address is allowed.
    ShouldStartLoadingCallback callback = _onShouldStart;
    const bool allowed = !callback || callback(this, url);
    if (allowed) {
        // A refused address leaves the previous address and title in place.
        _url = url;
        _title.clear();
        updateTitleLabel();
    }
    updateLoadingStrip();
    return allowed;
}

void WebView::backendDidFinishLoading(const std::string& url, const std::string& title) {
    RefPtr<WebView> keepAlive(this);
    _url = url;
    _title = title;
    updateTitleLabel();
    // State and strip are brought up to date before the callback, which may read them or start
    // another load.
    updateLoadingStrip();
    LoadCallback callback = _onDidFinish;
    if (callback) callback(this, url);
}

void WebView::backendDidFailLoading(const std::string& url, const std::string& reason) {
    log("WebView: cannot load %s: %s", redactUrlForLog(url).c_str(), reason.c_str());
    RefPtr<WebView> keepAlive(this);
    // Only the strip changes here; _url and _title keep their values after a failure.
    updateLoadingStrip();
    LoadCallback callback = _onDidFail;
    if (callback) callback(this, url);
}

}  // namespace engine
