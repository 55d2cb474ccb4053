#pragma once
// The sign-in pop-up: a web view over 80 % of the screen in a coloured border, with a close button at
// its top-left corner, a white loading screen with a spinner while a page loads, two failure lines
// when a page cannot be loaded, and at the end a short notice (signed in, or not) that goes by itself
// after 2.5 s or at the next tap. The pages are the services' authorisation pages and the record
// server's, which ends on its result page "login.jsp" (the credentials in its query) or "error.jsp".
// Credentials are taken only from a login.jsp of the record server's own origin (see readLoginResult).
//
// The web view call-backs log a page's scheme, host and path, never its query.

#include <string>

#include "engine/base/Math.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace engine {
class Button;
class Label;
class Sprite;
class WebView;
}  // namespace engine

class LoginDialog : public engine::Layer {
public:
    static constexpr const char* TOUCH_BLOCKER_NAME = "swallow1";
    static constexpr const char* RESULT_BLOCKER_NAME = "swallow2";
    static constexpr const char* LOADING_SCREEN_NAME = "loadingScreen";
    static constexpr const char* LOADING_TEXT_NAME = "loadingText";
    static constexpr const char* FAILED_TEXT1_NAME = "failedText1";
    static constexpr const char* FAILED_TEXT2_NAME = "failedText2";
    static constexpr const char* LOADING_ICON_NAME = "loadingIcon";
    static constexpr const char* BORDER_NAME = "border";
    static constexpr const char* CLOSE_BUTTON_NAME = "closeButton";

    enum class Notice { NONE, SUCCESS, FAILURE };

    // A dialog that loads `url`; `size` is the web area's. The position is not used: the dialog always
    // centres on the visible area.
    static LoginDialog* create(const std::string& url, const engine::Vec2& position, const engine::Size& size,
                               const engine::Color3B& color);
    using engine::Layer::init;
    virtual bool init(const std::string& url, const engine::Vec2& position, const engine::Size& size,
                      const engine::Color3B& color);

    // Tints the texts, icons, border and close button over 2 s.
    void changeColor(const engine::Color3B& color);
    // The close button's handler (touch ended): the dialog shrinks away in 0.2 s.
    void closeDialog(engine::Ref* sender, engine::Widget::TouchEventType event);

    // The web view's call-backs.
    bool onWebViewShouldStartLoading(engine::WebView* sender, const std::string& url);
    void onWebViewDidFinishLoading(engine::WebView* sender, const std::string& url);
    void onWebViewDidFailLoading(engine::WebView* sender, const std::string& url);

    // --- state, for the screens and tests ---------------------------------------------------------------
    engine::WebView* getWebView() const { return _webView; }
    Notice getNotice() const { return _notice; }
    const engine::Color3B& getDialogColor() const { return _color; }

private:
    void showNotice(Notice notice);

    engine::Color3B _color;
    engine::Layer* _touchBlocker = nullptr;  // children of the dialog (or of the touch blocker)
    engine::Node* _loadingScreen = nullptr;
    engine::Label* _loadingText = nullptr;
    engine::Label* _failedText1 = nullptr;
    engine::Label* _failedText2 = nullptr;
    engine::Sprite* _resultBar = nullptr;
    engine::Sprite* _resultForeground = nullptr;
    engine::Label* _successText = nullptr;
    engine::Label* _failureText = nullptr;
    engine::Sprite* _loadingIcon = nullptr;
    engine::Sprite* _border = nullptr;
    engine::Button* _closeButton = nullptr;
    engine::WebView* _webView = nullptr;
    Notice _notice = Notice::NONE;
};
