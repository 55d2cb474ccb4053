#pragma once
// The animated layer behind the menus: a copy of the player figure in the equipped skin drifts across
// the screen, weaving in straight and turning phases of random length and leaving the equipped trail.
// Whenever it has left the screen it comes back from a random edge, 100 to 200 units outside it, heading
// for a point near the middle; while recolouring is allowed every re-entry gives it a new random
// colour and every ninth one recolours the whole menu too (the first, made when the layer is built,
// does at once). Each re-entry starts a new trail; the old ones stay until more than 20 are listed.
//
// Random numbers come from the game's 48-bit generator, so a run with a fixed seed repeats.

#include <string>
#include <vector>

#include "engine/scene/Layer.h"

class MenuBackgroundPlayer;
class PlayerTrail;

// The menu that the animation recolours (the main menu).
class MenuColorOwner {
public:
    virtual void changeColor(const engine::Color3B& color) = 0;

protected:
    ~MenuColorOwner() = default;
};

class MenuBackgroundAnimation : public engine::Layer {
public:
    static constexpr float RESET_DELAY = 1.f;  // seconds after a re-entry before an exit counts
    static constexpr int FIRST_COLOR_CHANGES = 10;
    static constexpr size_t MAX_TRAILS = 20;
    static constexpr float TRAIL_SCALE = 0.6f;

    // `menu` (not owned, may be null) must outlive the layer.
    static MenuBackgroundAnimation* create(MenuColorOwner* menu);
    using engine::Layer::init;
    virtual bool init(MenuColorOwner* menu);

    void update(float dt) override;

    // A colour of the menu's own: the figure and a fresh trail take it, the other trails fade out.
    void setColor(const engine::Color3B& color);
    const engine::Color3B& getColor() const { return _color; }
    bool isColorChangeable() const { return _colorChangeable; }
    void setColorChangeable(bool changeable) { _colorChangeable = changeable; }

    // A preview or the equipped cosmetics (asset paths).
    void changePlayerTexture(const std::string& playerTexture, const std::string& colorTexture);
    // The trails fade out; a new one of this texture goes on in the current trail's colour.
    void changePlayerTrailTexture(const std::string& path);
    // The menu figure shows no particles.
    void changePlayerParticleTexture(const std::string& path);

    // The re-entry from a random edge.
    void resetPlayerPosition();
    // One-shot scheduled calls: an exit may be noticed again; the turning phase has ended.
    void freePlayerPositionReset(float dt);
    void freePlayerRotation(float dt);

    MenuBackgroundPlayer* getPlayer() const { return _player; }
    // 0 left, 1 right, 2 bottom, 3 top.
    int getEntrySide() const { return _entrySide; }
    bool isResetAllowed() const { return _resetAllowed; }
    // -1 clockwise, 0 straight, +1 counter-clockwise.
    float getTurnDirection() const { return _turnDirection; }
    const std::string& getTrailTexture() const { return _trailTexture; }
    PlayerTrail* getCurrentTrail() const { return _currentTrail; }
    // Oldest first.
    const std::vector<PlayerTrail*>& getTrails() const { return _trails; }

private:
    void startTrail(const engine::Color3B& color);
    void fadeOutAllTrails();

    MenuColorOwner* _menu = nullptr;
    MenuBackgroundPlayer* _player = nullptr;  // child, z 1
    engine::Color3B _color;
    std::string _trailTexture;
    int _entrySide = 0;
    bool _resetAllowed = false;
    bool _turnChangeDue = true;
    bool _justReentered = false;
    engine::Size _screenSize;
    float _turnDirection = 0.f;
    int _colorChanges = FIRST_COLOR_CHANGES;
    PlayerTrail* _currentTrail = nullptr;  // the last of _trails
    std::vector<PlayerTrail*> _trails;     // children, z 0; a trail leaves the list when it starts fading
    bool _colorChangeable = true;
};
