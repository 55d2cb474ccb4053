#pragma once
// The live split against a racing ghost, shown under the level time: "+0.42" (red) while the player is
// behind the ghost at the same progress along the level, "−1.10" (green) while ahead, in seconds. The
// measuring is GhostSplit's; this node only shows it and keeps it in step with the run.

#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "ghost/GhostPosition.h"
#include "ghost/GhostSplit.h"

namespace engine {
class Label;
}

class GhostSplitLabel : public engine::Node {
public:
    static constexpr float FONT_SIZE = 30.f;
    static const engine::Color3B BEHIND;  // red
    static const engine::Color3B AHEAD;   // green
    static const engine::Color3B EVEN;    // grey: within half a hundredth

    // Hidden until a ghost races. Null when the font cannot be read.
    static GhostSplitLabel* create(const std::string& fontFile);
    using engine::Node::init;
    virtual bool init(const std::string& fontFile);

    // The ghost that races from now on, joining the run at `levelTime` (seconds).
    void setGhost(std::vector<GhostPosition> samples, float levelTime);
    // No ghost races any more.
    void removeGhost();
    bool hasGhost() const { return !_split.empty(); }
    // One frame of the run: measures and shows where the player (world units) is against the ghost.
    void race(float levelTime, const engine::Vec2& playerPosition);
    // The player is back at the start: so is the match.
    void restart();

    // Seconds behind the ghost (negative: ahead) at the last race().
    float getSplit() const { return _seconds; }
    // "+0.42", "−1.10" (a real minus sign), "+0.00".
    static std::string format(float seconds);
    engine::Label* getLabel() const { return _label; }

private:
    engine::Label* _label = nullptr;  // child
    GhostSplit _split;
    float _seconds = 0.f;
};
