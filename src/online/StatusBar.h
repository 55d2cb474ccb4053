#pragma once
// The account tab of the menus: a paper strip at the top right edge of the screen of which only the
// end with the user button shows. The user button slides the strip across the screen; it then shows
// Google, Facebook and Twitter side by side, each with its logo, the signed-in name (or that nobody is
// signed in) and a sign-in or sign-out button. Signing in opens the sign-in dialog over the menu;
// signing out only forgets the service's token on this device.
//
// While open, the names come from the record server's sign-in status (asked only when a token is
// stored); the spinner turns until it answers. The bar is the client's status bar from its creation
// until it leaves the scene.
//
// While a finished run waits for the record server, a small "waiting to upload" line shows at the right
// edge just under the strip; the bar looks at the upload queue a few times a second.

#include <array>
#include <string>

#include "engine/base/Math.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"
#include "online/OnlineScreens.h"

class Communication;
class UploadQueue;

namespace engine {
class Button;
class Label;
class Sprite;
}  // namespace engine

class StatusBar : public engine::Layer, public StatusBarScreen {
public:
    enum Service { GOOGLE = 0, FACEBOOK = 1, TWITTER = 2 };
    static constexpr const char* LOADING_ICON_NAME = "loadingIcon";
    static constexpr const char* LOGIN_DIALOG_NAME = "loginDialog";
    static constexpr float SLIDE_TIME = 0.3f;
    static constexpr float EASE_RATE = 2.f;
    static constexpr float SHOWN_END = 100.f;  // units of the closed strip on screen
    static constexpr size_t NAME_BYTES = 17;   // longer names are cut (at a character) and get "..."
    static constexpr float TINT_TIME = 1.f;

    // `yOffset` moves the strip up (positive) or down from the top edge; `client` (not owned) is the
    // record server client, null for the shared one; `uploads` (not owned) the upload queue, null for
    // the shared one.
    static StatusBar* create(float yOffset, Communication* client = nullptr, UploadQueue* uploads = nullptr);
    using engine::Layer::init;
    virtual bool init(float yOffset, Communication* client, UploadQueue* uploads);
    void onExit() override;

    // Handler of the user button and of the collapse button (touch ended only): slides the strip in or
    // out.
    void toggle(engine::Ref* sender, engine::Widget::TouchEventType event);
    // The three services as the record server reports them (or all signed out, without a token).
    void setStatus(bool facebookLoggedIn, const std::string& facebookName, bool twitterLoggedIn,
                   const std::string& twitterName, bool googleLoggedIn, const std::string& googleName) override;

    // The text buttons (touch ended only): the strip slides out and the service's sign-in page opens;
    // or the service's token is forgotten.
    void googleLoginPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void facebookLoginPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void twitterLoginPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void googleLogoutPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void facebookLogoutPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void twitterLogoutPressed(engine::Ref* sender, engine::Widget::TouchEventType event);

    // Tints the bar (the logos keep their colours) and the sign-in dialog while it is open.
    void changeColor(const engine::Color3B& color);

    // --- state, for tests --------------------------------------------------------------------------
    bool isOpen() const { return _open; }
    const engine::Color3B& getBarColor() const { return _color; }
    engine::Layer* getInnerLayer() const { return _innerLayer; }
    engine::Sprite* getStrip() const { return _strip; }
    engine::Sprite* getForeground() const { return _foreground; }
    engine::Button* getUserButton() const { return _userButton; }
    engine::Button* getCollapseButton() const { return _collapseButton; }
    engine::Sprite* getSpinner() const { return _spinner; }
    engine::Label* getUploadMark() const { return _uploadMark; }
    engine::Sprite* getLogo(Service service) const { return _rows[service].logo; }
    engine::Label* getNameLabel(Service service) const { return _rows[service].name; }
    engine::Button* getLoginButton(Service service) const { return _rows[service].login; }
    engine::Button* getLogoutButton(Service service) const { return _rows[service].logout; }
    // The sign-in dialog while it lies over the bar, else null.
    engine::Node* getLoginDialog() const;

private:
    struct Row {
        engine::Sprite* logo = nullptr;  // children of the strip
        engine::Label* name = nullptr;
        engine::Button* login = nullptr;
        engine::Button* logout = nullptr;
    };
    void buildRow(Service service, const engine::Vec2& logoPosition);
    engine::Button* makeTextButton(const char* key,
                                   void (StatusBar::*handler)(engine::Ref*, engine::Widget::TouchEventType));
    // The name label shows `text`, its left edge 20 units right of the logo's centre, the buttons
    // under it.
    void showName(Service service, const std::string& text);
    void showSignedIn(Service service, bool signedIn);
    void signInTo(Service service);
    void signOutOf(Service service);
    static void setActive(engine::Button* button, bool active);
    void refreshUploadMark();

    Communication* _client = nullptr;  // not owned
    UploadQueue* _uploads = nullptr;   // not owned
    bool _open = false;
    engine::Color3B _color{255, 255, 255};
    std::string _font;
    engine::Layer* _outerLayer = nullptr;  // child of the bar; the inner layer is its child
    engine::Layer* _innerLayer = nullptr;  // carries the strip, and moves with the slide
    engine::Sprite* _strip = nullptr;
    engine::Sprite* _foreground = nullptr;  // children of the strip
    engine::Button* _userButton = nullptr;
    engine::Button* _collapseButton = nullptr;
    engine::Sprite* _spinner = nullptr;
    engine::Label* _uploadMark = nullptr;  // child of the bar, under the strip
    std::array<Row, 3> _rows{};
};
