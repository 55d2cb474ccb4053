#pragma once
// The web view backend of desktop players: a real browser. The pages are shown by a helper process
// (inkstride-webview, WebKitGTK), started with the view's first loadURL and ended with the view; a
// fault of the browser ends the helper, never the game. The two speak the line protocol of
// WebViewProtocol.h over a socket.
//
// Placement: the page is a child window of the game's X11 window, laid exactly over the web view
// node's area (the node's rectangle through the window's design-resolution scaling, recomputed every
// frame, so it follows resizes). The X server moves it with the game window, hides it when the game
// window is hidden and destroys it with it. GL drawing cannot cover the page, as with a phone's web view.
//
// Navigation: the helper asks before every main-frame address (redirects included); the host's
// should-start answers at the next frame, and no answer within the decision timeout refuses (reported
// as a failure). did-finish and did-fail come with the page's address; a page answered with an HTTP
// status of 400 or more fails, as with the navigator. Only http and https addresses are loaded; others
// are refused after should-start, through did-fail. TLS errors are never passed over.
//
// Site data: every run starts with an ephemeral store unless the player's data was kept
// (setKeepsSiteData(true), which the sign-in sets once the player has signed in): then it lives in
// DATA/site-data, inside the private folder DATA (mode 0700).
//
// Everything here runs on the main thread; update() (every frame) reads the helper's messages and
// delivers them to the host.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/network/WebViewBackend.h"
#include "engine/network/WebViewProtocol.h"

namespace engine {

class OptionParser;

class WebViewBrowser : public WebViewBackend {
public:
    struct Settings {
        std::string helperPath;  // absolute path of inkstride-webview; started without a shell
        uint64_t window = 0;     // the game's X11 window (0: the page gets a window of its own)
        // Design units (origin bottom left) to window pixels (origin top left); null: taken as they are.
        std::function<Rect(const Rect& design)> toWindowPixels;
        std::string dataFolder;  // private folder of the pages' data (created with mode 0700)
        std::chrono::milliseconds decisionTimeout{10000};
    };

    explicit WebViewBrowser(Settings settings);
    ~WebViewBrowser() override;
    WebViewBrowser(const WebViewBrowser&) = delete;
    WebViewBrowser& operator=(const WebViewBrowser&) = delete;

    void setHost(Host* host) override { _host = host; }
    void loadURL(const std::string& url) override;
    void stopLoading() override;
    bool isLoading() const override { return _loading; }
    void setScalesPageToFit(bool scales) override;
    void setVisible(bool visible) override;
    void setTouchEnabled(bool enabled) override;
    void setFrame(const Rect& frame) override;
    bool drawsPages() const override { return true; }
    void update() override;
    void setKeepsSiteData(bool keep) override;

    // The helper's process id while it runs, else -1.
    pid_t helperProcess() const { return _pid; }
    // Where kept site data lives under `dataFolder`.
    static std::string siteDataFolder(const std::string& dataFolder) { return dataFolder + "/site-data"; }
    // Whether `path` is an executable file.
    static bool isHelperInstalled(const std::string& path);
    // inkstride-webview beside the running executable.
    static std::string defaultHelperPath();

private:
    bool startHelper();
    void endHelper();
    void send(const webview_protocol::Message& message);
    void flush();
    void readMessages();
    void handle(const webview_protocol::Message& message);
    void helperEnded(const std::string& reason);
    // A navigation that never reaches the helper.
    void failHere(const std::string& url, const std::string& reason);
    void sendPlacement();

    Settings _settings;
    Host* _host = nullptr;
    pid_t _pid = -1;
    int _socket = -1;
    std::string _outgoing;
    webview_protocol::LineReader _reader;
    bool _greeted = false;

    bool _loading = false;
    int64_t _navigation = 0;
    std::string _url;  // the address being loaded, for a failure of the helper itself

    Rect _designFrame;
    bool _visible = false;
    bool _touchEnabled = true;
    bool _scalesPageToFit = false;
    // What the helper was told last (sent again to a new helper).
    Rect _sentFrame;
    int _sentZoom = 100;
    bool _frameSent = false;

    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Which backend shows the pages. The player's choice (--webview), else the browser when the game has
// a window on an X11 display and the helper is installed.
enum class WebViewBackendRequest { AUTOMATIC, BROWSER, NAVIGATOR };
struct WebViewBackendChoice {
    bool browser = false;
    std::string reason;  // for the log: why this one
};
WebViewBackendChoice chooseWebViewBackend(WebViewBackendRequest request, uint64_t x11Window,
                                          const std::string& helperPath);
// "--webview browser|navigator".
void addWebViewOption(OptionParser& parser, WebViewBackendRequest& request);

}  // namespace engine
