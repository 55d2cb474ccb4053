#pragma once
// An area of the scene that shows web pages. It reports every navigation to its callbacks, always on
// the main thread: before an address is loaded (the callback may refuse it), after a page has loaded
// and when a page could not be loaded, each with the address.
//
// Which backend shows the pages is chosen when the view is created (setBackendFactory); callers only
// ever see this class. The built-in backend, WebViewNavigator, fetches pages with the HTTP client and
// the view draws a plain panel for them: a title bar with the page title (or the address while there
// is none), a strip that shows while a page loads, and a white page area.
//
// Position, content size (the page area, in design units), anchor (the middle by default) and
// visibility are the node's own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/network/WebViewBackend.h"
#include "engine/scene/Node.h"

namespace engine {

class EventListenerTouchOneByOne;
class LayerColor;

class WebView : public Node, private WebViewBackend::Host {
public:
    using ShouldStartLoadingCallback = std::function<bool(WebView* sender, const std::string& url)>;
    using LoadCallback = std::function<void(WebView* sender, const std::string& url)>;
    using BackendFactory = std::function<std::unique_ptr<WebViewBackend>()>;

    // A view with the backend of the current factory.
    static WebView* create();
    // A view with the given backend (tests, tools).
    static WebView* create(std::unique_ptr<WebViewBackend> backend);
    // What create() uses from now on; null restores the navigator on the shared HTTP client.
    static void setBackendFactory(BackendFactory factory);

    bool init() override;
    bool init(std::unique_ptr<WebViewBackend> backend);
    ~WebView() override;

    // The navigation starts at the next frame once the view is in a running scene (like a browser,
    // which loads asynchronously), so callbacks set just after this call still see its first address.
    // A newer load abandons the one before.
    void loadURL(const std::string& url);
    void stopLoading();
    bool isLoading() const;

    void setScalesPageToFit(bool scales);
    bool getScalesPageToFit() const { return _scalesPageToFit; }
    // While enabled and visible the view takes the touches that land on it (they do not reach the
    // nodes behind it), as a page would.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    // Whether the pages' cookies and site data outlive this run; the sign-in sets it once the player has
    // signed in. Off (the default), every run starts with a fresh store.
    void setKeepsSiteData(bool keep) { _backend->setKeepsSiteData(keep); }

    void setOnShouldStartLoading(ShouldStartLoadingCallback callback) { _onShouldStart = std::move(callback); }
    void setOnDidFinishLoading(LoadCallback callback) { _onDidFinish = std::move(callback); }
    void setOnDidFailLoading(LoadCallback callback) { _onDidFail = std::move(callback); }

    // The address of the current (or last) page: the last one the should-start callback allowed.
    const std::string& getURL() const { return _url; }
    // The title of the loaded page; empty while loading or when it has none.
    const std::string& getTitle() const { return _title; }
    // What the panel's title bar shows: the title, else the address.
    const std::string& getPanelText() const { return _title.empty() ? _url : _title; }

    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void cleanup() override;  // stops loading
    void onExit() override;
    void update(float dt) override;

protected:
    WebView() = default;

private:
    bool backendShouldStartLoading(const std::string& url) override;
    void backendDidFinishLoading(const std::string& url, const std::string& title) override;
    void backendDidFailLoading(const std::string& url, const std::string& reason) override;

    void buildPanel();
    void layoutPanel();
    void updateLoadingStrip();
    // Hook of the title label: called whenever getPanelText() changes. The panel is colour layers only
    // until the engine has text labels; then this creates or updates a label child named "title" in
    // the title bar, cut to its width.
    void updateTitleLabel();
    bool touchBegan(const Vec2& location) const;
    // Tells the backend whether the view is on screen (see WebViewBackend::setVisible).
    void setShown(bool shown);

    std::unique_ptr<WebViewBackend> _backend;
    ShouldStartLoadingCallback _onShouldStart;
    LoadCallback _onDidFinish;
    LoadCallback _onDidFail;
    std::string _url;
    std::string _title;
    bool _scalesPageToFit = false;
    bool _touchEnabled = true;
    Rect _lastFrame;
    bool _shown = false;
    uint64_t _drawnFrame = 0;  // the director's frame that drew the view last
    // Children of this node (retained by it as children).
    LayerColor* _page = nullptr;
    LayerColor* _titleBar = nullptr;
    LayerColor* _loadingStrip = nullptr;
    EventListenerTouchOneByOne* _touchListener = nullptr;  // retained
};

}  // namespace engine
