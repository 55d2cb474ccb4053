#pragma once
// A modal pop-up that shows one web page (the share and follow pages of the result card) in an in-game
// web view. A full-screen layer under it takes every touch, so nothing below reacts while it is open.
// A white card with "loading" and a turning spinner stands where the page will be until the page has
// loaded; a page that cannot be loaded leaves the card with two failure lines. The dialog never looks
// at the addresses the page goes to (every navigation is allowed), and only its close button (or
// Escape) closes it.
//
// The page lies in the dialog itself (not in the container that grows in), so the opening animation
// does not scale the view.

#include <string>

#include "engine/base/Math.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace engine {
class Button;
class Label;
class Layout;
class Sprite;
class WebView;
}  // namespace engine

class ShareDialog : public engine::Layer {
public:
    static constexpr const char* NAME = "shareDialog";  // its name in the parent
    static constexpr const char* CONTAINER_NAME = "swallow1";
    static constexpr const char* LOADING_CARD_NAME = "loadingScreen";
    static constexpr const char* LOADING_TEXT_NAME = "loadingText";
    static constexpr const char* FAILED_TEXT1_NAME = "failedText1";
    static constexpr const char* FAILED_TEXT2_NAME = "failedText2";
    static constexpr const char* LOADING_ICON_NAME = "loadingIcon";
    static constexpr const char* BORDER_NAME = "border";
    static constexpr const char* CLOSE_BUTTON_NAME = "closeButton";
    static constexpr float OPEN_TIME = 0.2f;
    static constexpr float CLOSE_TIME = 0.2f;

    // `address`: the whole page address; `position`: the centre of the page (callers give the centre
    // of the visible area); `size`: the page's width and height; `color`: the dialog's tint.
    static ShareDialog* create(const std::string& address, const engine::Vec2& position, const engine::Size& size,
                               const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(const std::string& address, const engine::Vec2& position, const engine::Size& size,
                      const engine::Color3B& color);

    // Web view callbacks.
    bool onWebViewShouldStartLoading(engine::WebView* view, const std::string& address);
    void onWebViewDidFinishLoading(engine::WebView* view, const std::string& address);
    void onWebViewDidFailLoading(engine::WebView* view, const std::string& address);

    // Handler of the close button (touch ended only): the dialog shrinks away and removes itself, and
    // the page with it.
    void closeDialog(engine::Ref* sender, engine::Widget::TouchEventType event);
    void keyPressed(engine::KeyCode key);

    // --- state, for tests --------------------------------------------------------------------------
    const std::string& getAddress() const { return _address; }
    const engine::Color3B& getDialogColor() const { return _color; }
    bool isClosing() const { return _closing; }
    engine::Layer* getContainer() const { return _container; }
    engine::Layout* getLoadingCard() const { return _loadingCard; }
    engine::Label* getLoadingText() const { return _loadingText; }
    engine::Label* getFailedText1() const { return _failedText1; }
    engine::Label* getFailedText2() const { return _failedText2; }
    engine::Sprite* getSpinner() const { return _spinner; }
    engine::Sprite* getBorder() const { return _border; }
    engine::Button* getCloseButton() const { return _closeButton; }
    engine::WebView* getWebView() const { return _webView; }

private:
    std::string _address;
    engine::Color3B _color;
    bool _closing = false;
    // Children of the dialog (the container and the web view) and of the container (the rest).
    engine::Layer* _container = nullptr;
    engine::Layout* _loadingCard = nullptr;
    engine::Label* _loadingText = nullptr;
    engine::Label* _failedText1 = nullptr;
    engine::Label* _failedText2 = nullptr;
    engine::Sprite* _spinner = nullptr;
    engine::Sprite* _border = nullptr;
    engine::Button* _closeButton = nullptr;
    engine::WebView* _webView = nullptr;
};

// The address as the log may show it: scheme, host and path, without the query and the fragment
// (share addresses carry the player's texts, sign-in addresses their tokens).
std::string addressForLog(const std::string& address);
