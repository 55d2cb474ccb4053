#pragma once
// Everything of a level that does not move: the shared background, the track surface with its holes,
// the obstacles and the finish. Also holds a pre-rendered texture of the whole play area (the square
// of 11250 units around the origin) that the game shows instead of the live nodes when zoomed far out.

#include <memory>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Node.h"

class b2World;
class Finish;
class LevelParser;
class Obstacle;
class ProceduralBackground;
class SurfaceFold;
class Track;

namespace engine {
class RenderTexture;
class Sprite;
}  // namespace engine

class Level : public engine::Node {
public:
    // World units covered by the pre-rendered texture (centred on the origin).
    static constexpr float STATIC_AREA_SIZE = 11250.f;
    // Shown (through the parser) when the obstacles leave nothing of the first track's surface.
    static constexpr const char* EMPTY_SURFACE_MESSAGE =
        "Track: nothing of the track's surface is left once the obstacles are cut out";

    // The level of what `parser` read, reporting its progress to the parser's observer. Null when the
    // observer stopped the build.
    static Level* create(b2World* world, const LevelParser& parser);
    ~Level() override;

    using engine::Node::init;
    virtual bool init(b2World* world, const LevelParser& parser);

    // Draws the static part (background and track) into the render target once; makes the static sprite.
    void renderStatic();
    // True: the pre-rendered sprite; false: the live nodes.
    void setLevelRenderMode(bool useStatic);

    // The live nodes draw the background's paper and dots with the track's surface folded over them
    // where they can (level/SurfaceFold.h).
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override;
    // Null where the level cannot draw so (no surface, no ground, no background...).
    SurfaceFold* getSurfaceFold() const { return _fold.get(); }

    // The box (world units) around every track and obstacle outline and the finish; a zero box at the
    // origin when the level has none of them.
    const engine::Rect& getBounds() const { return _bounds; }
    // Tiles the background's paper over the part of `area` (world units) that the background square
    // does not reach, so that no view within `area` shows the bare clear colour. Replaces an earlier
    // cover.
    void coverBeyondBackground(const engine::Rect& area);
    // The paper pieces of the cover (none while `area` lies inside the background square).
    const std::vector<engine::Sprite*>& getCoverPieces() const { return _coverPieces; }

    Finish* getFinish() const { return _finish; }
    Track* getTrack() const { return _track; }
    ProceduralBackground* getProceduralBackground() const { return _proceduralBackground; }
    engine::Node* getStaticNode() const { return _staticNode; }
    engine::Sprite* getStaticSprite() const { return _staticSprite; }
    // The target the pre-render was drawn into (null without one).
    engine::RenderTexture* getStaticRenderTarget() const { return _renderTarget; }

private:
    // The shared background's picture at `resolution` (made on first use), for a pre-render to start
    // from; null without a background or a render target.
    engine::RenderTexture* getBackgroundPicture(int resolution);
    void findBounds(const std::vector<Track*>& tracks, const std::vector<Obstacle*>& obstacles);

    ProceduralBackground* _proceduralBackground = nullptr;  // a child of the static node
    b2World* _world = nullptr;                              // the level run's; not owned
    Finish* _finish = nullptr;                              // a child
    Track* _track = nullptr;                                // a child of the static node
    engine::Sprite* _staticSprite = nullptr;                // a child
    engine::RenderTexture* _renderTarget = nullptr;         // retained
    engine::Node* _staticNode = nullptr;                    // a child
    engine::Rect _bounds;
    std::vector<engine::Sprite*> _coverPieces;  // children, below everything else
    std::unique_ptr<SurfaceFold> _fold;
};
