#pragma once
// One level run: reads the level file into a physics world, creates the player, its trail, the level
// node and the ghost, advances everything once per frame, turns touches and keys into steering and
// boost, and moves a smoothed, rotating camera that keeps the player at a fixed place on screen with its
// heading pointing right. It is the contact listener of its world: touching a wall crashes the player
// (an explosion, then a restart from the start), touching the finish ends the run (results stored,
// finish sequence, result pop-up from the host). The rules live in parts of their own, tested without
// GL: the camera's heading (CameraHeading.h), the boost bar (BoostMeter.h) and the score of a finished
// run (RunScore.h); the layer orchestrates them.
//
// World units are design pixels (y up). The world layer holds everything that scrolls; the camera is
// its additional transform and the zoom its scale. Everything runs on the main thread; contacts arrive
// inside the physics step of the update.

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/Utilities.h"
#include "engine/base/Math.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"
#include "game/BoostMeter.h"
#include "game/CameraHeading.h"
#include "game/GameHost.h"
#include "ghost/GhostRecorder.h"
#include "ghost/Record.h"

class Ghost;
class GhostSplitLabel;
class Level;
class Player;
class PlayerTrail;

namespace engine {
class Label;
class LoadingBar;
class ParticleSystem;
class Slider;
class Sprite;
class Texture2D;
class Touch;
class Button;
}  // namespace engine

class GameLayer : public engine::Layer, public b2ContactListener {
public:
    static constexpr const char* BOOST_BAR_TEXTURE = "UserInterface/others/boostbar.png";
    // The rounded right end of the boost bar's image (its last pixels, from where the end's arc
    // begins): kept at the edge of the charge as it drains.
    static constexpr float BOOST_BAR_END_CAP = 43.f;
    static constexpr const char* HALF_SCREEN_TEXTURE = "UserInterface/others/halfscreen.png";
    // The half-screen marker with the picture's right edge centred on `rightMiddle`: the picture is
    // mostly transparent, so its marker and the chevrons above and below it are drawn as three quads
    // over only what shows (one call); the marker carries the chevrons, tinted with it. The whole
    // picture as one quad when it is not the one these parts were measured on.
    static engine::Sprite* createHalfScreenOverlay(const engine::Vec2& rightMiddle);
    static constexpr const char* DEVELOPMENT_BUTTON_TEXTURE = "UserInterface/others/devmodenormal.png";
    static constexpr const char* ZOOM_SLIDER_BAR = "UserInterface/others/zoomsliderbackground.png";
    static constexpr const char* ZOOM_SLIDER_PROGRESS = "UserInterface/others/zoomsliderprogress.png";
    static constexpr const char* ZOOM_SLIDER_THUMB = "UserInterface/others/zoomsliderthumb.png";
    // Below this world layer scale the finish overview shows the pre-rendered level.
    static constexpr float STATIC_RENDER_SCALE = 0.6f;
    static constexpr float FINISH_MOVE_TIME = 1.f;     // player into the finish, seconds
    static constexpr float FINISH_CAMERA_TIME = 1.5f;  // camera glide to the overview
    static constexpr float FINISH_POPUP_DELAY = 2.f;   // from the glide's start to the pop-up
    static constexpr int CRASH_BURSTS = 10;
    // A finish earlier than this (seconds of level time) is no run and is not stored: only a finish in
    // the first physics step, at 0 s, comes before it.
    static constexpr float MIN_RUN_TIME = 0.001f;
    static constexpr float CRASH_RESTART_DELAY = 0.3f;  // after the last burst

    // A run of catalogue level (world, stage, level), started paused. `host` (not owned, may be null)
    // must outlive the layer. `levelFile`, when given, is read instead of the catalogue's file (a full
    // path, for tools); results are still stored under the catalogue indices. Null when the level
    // cannot be played (the host hears why: GameHost::levelRefused) or its build was stopped.
    static GameLayer* create(int world, int stage, int level, GameHost* host = nullptr,
                             const std::string& levelFile = "");
    ~GameLayer() override;

    using engine::Layer::init;
    virtual bool init(int world, int stage, int level, GameHost* host, const std::string& levelFile);

    // One frame: development view, finish glide or normal play (exactly one of them).
    void update(float dt) override;

    void setPaused(bool paused);
    bool isPaused() const { return _paused; }
    float getCurrentLevelTime() const { return _levelTime; }
    const engine::Color3B& getGlobalColor() const { return _globalColor; }
    void generateRandomGlobalColor();
    void showBoostBar();
    void hideBoostBar();

    // Races the record's ghost from now on, if its document is a valid ghost; otherwise nothing changes.
    void setGhost(const Record& record);
    void removeGhost();
    bool isGhostActive() const { return _ghostActive; }
    const Record& getGhostRecord() const { return _ghostRecord; }

    // --- crash and finish ----------------------------------------------------------------------
    // Notes what the player touched; the step that reported it acts on it (stepPhysics).
    void BeginContact(b2Contact* contact) override;
    void playerCrashed();
    void updatePlayerCrashAnimation(float dt);
    void resetPlayer(float dt);
    void levelFinished();
    void startLevelFinishAnimation(float dt);
    void finishedGame(float dt);
    // Restart after a finish: the trail is cleared, the player is back at the start, the pop-up goes,
    // and the layer is paused again.
    void reloadGame();

    // --- camera --------------------------------------------------------------------------------
    // Draws world point position + screen centre at the screen centre with `direction` pointing up.
    void updateCamera(const engine::Vec2& position, const engine::Vec2& direction);
    float sliderZoomToPercent(float zoom) const;
    float sliderPercentToZoom(float percent) const;

    // --- input ---------------------------------------------------------------------------------
    bool onTouchBegan(engine::Touch* touch) override;
    void onTouchMoved(engine::Touch* touch) override;
    void onTouchEnded(engine::Touch* touch) override;
    void onTouchCancelled(engine::Touch* touch) override;
    void onTouch(engine::Touch* touch, bool began);
    void keyPressed(engine::KeyCode key);
    void keyReleased(engine::KeyCode key);
    void boost(engine::Ref* widget, engine::Widget::TouchEventType event);
    void toggleDevelopementMode(engine::Ref* widget, engine::Widget::TouchEventType event);

    // --- state, for the host, tools and tests ----------------------------------------------------
    int getWorld() const { return _world; }
    int getStage() const { return _stage; }
    int getLevel() const { return _level; }
    const std::string& getLevelName() const { return _levelName; }
    b2World* getPhysicsWorld() const { return _physicsWorld.get(); }
    engine::Layer* getWorldLayer() const { return _worldLayer; }
    Player* getPlayer() const { return _player; }
    PlayerTrail* getPlayerTrail() const { return _playerTrail; }
    Level* getLevelNode() const { return _levelNode; }
    Ghost* getGhost() const;
    engine::Label* getTimeLabel() const { return _timeLabel; }
    // Shown while a ghost races (null when the font could not be read).
    GhostSplitLabel* getGhostSplitLabel() const { return _ghostSplitLabel; }
    engine::LoadingBar* getBoostBar() const { return _boostBar; }
    engine::Sprite* getHalfScreenOverlay() const { return _halfScreenOverlay; }
    engine::Slider* getZoomSlider() const { return _zoomSlider; }
    engine::Button* getDevelopmentButton() const { return _developmentButton; }
    engine::ParticleSystem* getExplosion() const { return _explosion; }
    engine::Node* getResultPopUp() const { return _resultPopUp; }
    const GhostRecorder& getGhostRecorder() const { return _ghostRecorder; }
    float getTimeForThreeStars() const { return _timeForThreeStars; }
    float getTimeForTwoStars() const { return _timeForTwoStars; }
    float getLevelFinishZoom() const { return _levelFinishZoom; }
    float getFinalTime() const { return _finalTime; }
    bool isPlayerCrashed() const { return _playerCrashed; }
    bool isLevelFinished() const { return _levelFinished; }
    bool isFinishAnimationRunning() const { return _finishAnimationRunning; }
    bool isDevelopmentMode() const { return _developmentMode; }
    bool isBoosting() const { return _boostMeter.isBoosting(); }
    int getBurstsLeft() const { return _burstsLeft; }
    // The finish centre in world coordinates; the origin when the level has no finish.
    engine::Vec2 getFinishCentre() const;

private:
    void initMenu(const engine::Size& size);
    void initPhysics();
    void createPlayerExplosion();
    void updateDevelopmentMode();
    void updateFinishAnimation(float dt);
    // Where the finish glide ends: the camera position that shows the centre of the level's bounds at
    // the screen centre.
    engine::Vec2 getOverviewCameraPosition() const;
    // Lets the level cover, beyond its background, every view the run and its finish glide can show.
    void coverViews(const engine::Size& visible);
    void updateNormalPlay(float dt);
    // Moves the player by `dt` in as many sub-steps (each followed by contact detection, but the last,
    // which the next frame's step detects) as keep every step within the sensor's radius.
    void movePlayer(float dt, float steer);
    // One physics step, then the finish or the crash it found (the finish when both).
    void stepPhysics(float dt);
    // Best time, ghost, upload, stars and unlocking of a finished run.
    void storeFinishedRun(const std::string& ghostText);
    void replaceGhostTrail(const engine::Color3B& color);
    void setTimeLabel(float seconds);
    bool isCatalogueLevel() const;

    // Level identity and content.
    int _world = 0;
    int _stage = 0;
    int _level = 0;
    std::string _levelName;
    GameHost* _host = nullptr;  // not owned
    std::unique_ptr<b2World> _physicsWorld;
    engine::Layer* _worldLayer = nullptr;  // child
    Player* _player = nullptr;             // child of the world layer
    PlayerTrail* _playerTrail = nullptr;   // child of the world layer
    Level* _levelNode = nullptr;           // child of the world layer
    float _timeForThreeStars = 0.f;
    float _timeForTwoStars = 0.f;
    float _levelFinishZoom = 1.f;
    engine::Texture2D* _particleTexture = nullptr;  // retained

    // Run state.
    engine::Color3B _globalColor;
    float _levelTime = 0.f;
    float _finalTime = 0.f;
    bool _paused = false;
    bool _playerCrashed = false;
    bool _levelFinished = false;
    bool _finishAnimationRunning = false;
    bool _developmentMode = false;
    BoostMeter _boostMeter;
    bool _boostHeard = false;  // the boost of the last frame, whose start has sounded
    bool _ghostActive = false;
    bool _touchActive = false;
    bool _finishTouched = false;  // during a physics step
    bool _wallTouched = false;
    engine::Vec2 _touchLocation;
    engine::Vec2 _previousTouchLocation;
    engine::Vec2 _developmentDragOffset;

    // Camera.
    engine::Vec2 _screenCentre;
    engine::Vec2 _cameraPosition;
    engine::Vec2 _cameraDirection{0.f, 1.f};
    CameraHeading _cameraHeading{&getCurrentTimeInMilliSeconds};

    // Screen elements (children of this layer; they do not scroll).
    engine::Label* _timeLabel = nullptr;
    GhostSplitLabel* _ghostSplitLabel = nullptr;  // under the time label
    engine::LoadingBar* _boostBar = nullptr;
    engine::Sprite* _halfScreenOverlay = nullptr;
    engine::Button* _developmentButton = nullptr;  // only with the development interface
    engine::Slider* _zoomSlider = nullptr;

    // Ghost and results.
    GhostRecorder _ghostRecorder;
    Record _ghostRecord;
    engine::Node* _resultPopUp = nullptr;  // child, z 10
    int _starsEarned = 0;
    RecordType _recordType = RecordType::FINISHED;

    // Crash animation.
    int _burstsLeft = 0;
    float _burstInterval = 0.1f;
    float _burstTimer = 0.f;
    engine::ParticleSystem* _explosion = nullptr;  // child of the world layer, z 3

    // Finish animation.
    float _finishTime = 0.f;  // 0 ... 1.5 s of the camera glide
    engine::Vec2 _savedCameraPosition;
    engine::Vec2 _savedCameraDirection;
};
