#pragma once
// What shows the pages of a WebView: WebViewNavigator (pages fetched with the HTTP client, drawn as a
// plain panel by the WebView node) or WebViewBrowser (a real browser in a helper process, its page
// placed over the GL surface). Callers of WebView never see which.

#include <string>

#include "engine/base/Math.h"

namespace engine {

class WebViewBackend {
public:
    // The WebView's side. Every call must arrive on the main thread.
    class Host {
    public:
        // Asked before every address is loaded, redirects included; false refuses the navigation.
        virtual bool backendShouldStartLoading(const std::string& url) = 0;
        // The page at `url` has loaded; `title` may be empty.
        virtual void backendDidFinishLoading(const std::string& url, const std::string& title) = 0;
        // The page at `url` could not be loaded; `reason` is for the log (no query strings).
        virtual void backendDidFailLoading(const std::string& url, const std::string& reason) = 0;

    protected:
        ~Host() = default;
    };

    virtual ~WebViewBackend() = default;

    // Called once by the WebView before any other call; the host outlives the backend.
    virtual void setHost(Host* host) = 0;
    // Starts a navigation, abandoning the one in progress (whose callbacks then never come).
    virtual void loadURL(const std::string& url) = 0;
    virtual void stopLoading() = 0;
    virtual bool isLoading() const = 0;

    virtual void setScalesPageToFit(bool scales) { (void)scales; }
    // Whether the view is on screen: visible, in the running scene and drawn (a hidden parent hides it).
    virtual void setVisible(bool visible) { (void)visible; }
    virtual void setTouchEnabled(bool enabled) { (void)enabled; }
    // The view's rectangle on screen in design units (origin bottom left), whenever it changes.
    virtual void setFrame(const Rect& frame) { (void)frame; }
    // True when the backend shows the pages itself; false when the WebView draws its stand-in panel.
    virtual bool drawsPages() const { return false; }
    // Once per frame while the view is in a running scene (a backend with its own process reads its
    // messages here). The host's callbacks may destroy the backend during this call.
    virtual void update() {}
    // Whether cookies and site data outlive this run (the sign-in sets it once the player has signed in;
    // off: the next run starts with a fresh store). A backend that keeps nothing ignores it.
    virtual void setKeepsSiteData(bool keep) { (void)keep; }
};

}  // namespace engine
