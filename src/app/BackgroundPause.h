#pragma once
// Screens that must stop the player's game when the application goes to the background (a phone
// call, another application): the game scene pauses a run in progress. The application asks the
// top-level layers of the running scene before it stops the frame loop.

namespace engine {
class Scene;
}

class BackgroundPause {
public:
    virtual ~BackgroundPause() = default;
    virtual void applicationDidEnterBackground() = 0;
};

// Tells every child of `scene` (may be null) that is a BackgroundPause.
void notifyEnterBackground(engine::Scene* scene);
