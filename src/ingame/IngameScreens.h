#pragma once
// The in-level screens as the game scene asks for them: the in-level menu, the result card, and the
// record server's upload, all with the services the composition root gives.

#include "game/LevelScreens.h"
#include "ingame/IngameServices.h"

class IngameScreens : public LevelScreens {
public:
    // Both services (not owned) must outlive every scene made with these screens.
    explicit IngameScreens(const IngameServices& services) : _services(services) {}

    LevelMenu* createMenu(Game& game, LevelMenuType type) override;
    engine::Node* createResultPopUp(Game& game, const RunResult& result) override;
    void updateRecord(const std::string& world, const std::string& stage, const std::string& level, float levelTime,
                      const std::string& ghost, bool best) override;
    // To the main menu.
    void leaveBrokenLevel(Game& game) override;

    const IngameServices& getServices() const { return _services; }

private:
    IngameServices _services;
};
