#pragma once
// The result card that drops in over the level at the finish: a headline that says how good the run
// was, the time and the stars, an invitation with three share or follow buttons, and, sliding out from
// under the card, the bars with restart, back to the level selection and next level. Everything is
// tinted with the colour it is made with (the stage colour). The game layer adds it and removes it
// when the level is played again.
//
// Desktop players: Enter or Space presses the focused bar button (next level at first); the left and
// right arrows move the focus.

#include <array>
#include <string>

#include "engine/base/Math.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"
#include "game/GameHost.h"
#include "ingame/IngameServices.h"

class Game;
class SpriteButton;

namespace engine {
class Label;
class Sprite;
}  // namespace engine

class RecordPopUp : public engine::Layer {
public:
    using PopUpType = RecordType;
    static constexpr PopUpType NEW_RECORD = RecordType::NEW_RECORD;
    static constexpr PopUpType RECORD_BROKEN = RecordType::RECORD_BROKEN;
    static constexpr PopUpType FINISHED = RecordType::FINISHED;

    static constexpr size_t OWNER_NAME_BYTES = 16;
    static constexpr int LEVELS_PER_PAGE = 6;
    static constexpr float ENTRANCE_TIME = 0.3f;
    static constexpr float STAR_SOUND_INTERVAL = 0.2f;  // between the chimes of the earned stars
    static constexpr float BAR_DROP = 150.f;
    static constexpr float BAR_DROP_TIME = 1.f;

    // `stars` is the run's count (1 to 3); `color` the stage colour; `ghostOwner` empty when no ghost raced.
    static RecordPopUp* create(Game* game, int stage, int levelCode, const std::string& ghostOwner, float time,
                               int stars, PopUpType type, const engine::Color3B& color, const IngameServices& services);
    using engine::Layer::init;
    virtual bool init(Game* game, int stage, int levelCode, const std::string& ghostOwner, float time, int stars,
                      PopUpType type, const engine::Color3B& color, const IngameServices& services);

    // --- button handlers (touch ended only) ----------------------------------------------------------
    void restartLevel(engine::Ref* sender, engine::Widget::TouchEventType event);
    void backToLevelSelect(engine::Ref* sender, engine::Widget::TouchEventType event);
    void nextLevel(engine::Ref* sender, engine::Widget::TouchEventType event);
    void googlePressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void facebookPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void twitterPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void twitterRecordPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void googleLikePressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void facebookLikePressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void twitterLikePressed(engine::Ref* sender, engine::Widget::TouchEventType event);

    void keyPressed(engine::KeyCode key);

    // --- state, for tests ----------------------------------------------------------------------------
    PopUpType getType() const { return _type; }
    const std::string& getGhostOwner() const { return _ghostOwner; }
    engine::Layer* getContentLayer() const { return _contentLayer; }
    engine::Sprite* getCard() const { return _card; }
    // Null for a type without one.
    engine::Label* getHeadline() const { return _headline; }
    engine::Label* getTimeLabel() const { return _timeLabel; }
    engine::Label* getInvitation() const { return _invitation; }
    // "waiting to upload", visible while a finished run waits for the record server (checked a few
    // times a second).
    engine::Label* getUploadMark() const { return _uploadMark; }
    // The three stars, left to right (null for a type without them).
    engine::Sprite* getStar(int index) const { return _stars[static_cast<size_t>(index)]; }
    // The bars' layers and buttons: 0 level select (left), 1 restart (middle), 2 next level (right).
    engine::Layer* getBar(int index) const { return _bars[static_cast<size_t>(index)]; }
    SpriteButton* getBarButton(int index) const { return _barButtons[static_cast<size_t>(index)]; }
    // The network buttons: 0 Google, 1 Facebook, 2 Twitter (null for a type without them).
    SpriteButton* getNetworkButton(int index) const { return _networkButtons[static_cast<size_t>(index)]; }
    int getFocus() const { return _focus; }

private:
    enum Bar { LEVEL_SELECT = 0, RESTART = 1, NEXT_LEVEL = 2 };

    void buildBars();
    void buildHeadlineAndResult(int stars);
    // Opens the page in a share dialog over the card (one at a time).
    void share(ShareRequest::Kind kind);
    bool isCoveredByDialog() const;
    void moveFocus(int step);
    void refreshUploadMark();

    Game* _game = nullptr;  // not owned
    PopUpType _type = FINISHED;
    engine::Color3B _color;
    int _stage = 0;
    int _levelCode = 0;
    float _time = 0.f;
    std::string _ghostOwner;
    IngameServices _services;

    engine::Layer* _backgroundLayer = nullptr;  // child; holds the content layer
    engine::Layer* _contentLayer = nullptr;
    engine::Sprite* _card = nullptr;
    engine::Label* _headline = nullptr;
    engine::Label* _timeLabel = nullptr;
    engine::Label* _invitation = nullptr;
    engine::Label* _uploadMark = nullptr;
    std::array<engine::Sprite*, 3> _stars{};
    std::array<engine::Layer*, 3> _bars{};
    std::array<SpriteButton*, 3> _barButtons{};
    std::array<SpriteButton*, 3> _networkButtons{};
    int _focus = NEXT_LEVEL;
};
