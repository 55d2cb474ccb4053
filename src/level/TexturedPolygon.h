#pragma once
// A static polygon with holes, filled with a texture that repeats across the world: texture
// coordinates follow the world position, so neighbouring polygons with the same texture and scale join
// without a seam. All triangles are in one engine mesh (one vertex buffer) drawn with one mesh command.
//
// Also the factories of paper panels cut out of the shared paper texture.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderCommand.h"
#include "engine/scene/Node.h"

namespace engine {
class Sprite;
class SpriteFrame;
class Texture2D;
}  // namespace engine

class TexturedPolygon : public engine::Node {
public:
    // The layout of the vertex buffer: position, colour, texture coordinates (20 bytes).
    using Vertex = engine::V2F_C4B_T2F;

    // `triangles`: every three points are one triangle (z ignored).
    static TexturedPolygon* create(const std::vector<engine::Vec3>& triangles, const std::string& textureFile,
                                   float scale);
    // The outline minus the holes, triangulated first (see triangulate()).
    static TexturedPolygon* createWithUntriangulated(const std::vector<engine::Vec2>& outline,
                                                     const std::string& textureFile, float scale,
                                                     const std::vector<std::vector<engine::Vec2>>& holes);
    ~TexturedPolygon() override;

    using engine::Node::init;
    virtual bool init(const std::vector<engine::Vec3>& triangles, const std::string& textureFile, float scale);
    virtual bool initWithUntriangulated(const std::vector<engine::Vec2>& outline, const std::string& textureFile,
                                        float scale, const std::vector<std::vector<engine::Vec2>>& holes);

    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;
    // Queues the triangles in view as draw() does, drawn with `layers` instead of the texture (opaque;
    // null: as draw()). `transform` is the polygon's; `layers` must live until the renderer has run.
    void drawWithLayers(engine::Renderer* renderer, const engine::Mat4& transform, const engine::MeshLayers* layers);

    // Every triangle, three vertices each, grouped by the cell of the world they lie in.
    const std::vector<Vertex>& getVertices() const;
    size_t getTriangleCount() const { return getVertices().size() / 3; }
    // The vertex ranges queued by the last draw: the cells in view, or none when all of them were.
    const std::vector<engine::VertexRange>& getDrawnRanges() const { return _drawnRanges; }
    // Edge length in world units of the cells that culling works with.
    static constexpr float CELL_SIZE = 512.f;
    engine::Texture2D* getTexture() const { return _texture; }
    bool usesVertexArrayObject() const { return _mesh && _mesh->usesVertexArrayObject(); }

protected:
    bool loadTexture(const std::string& file);
    void loadShader();

private:
    // The triangles of one cell: vertices [begin, end) of the mesh and their bounds (world units).
    struct Cell {
        uint32_t begin, end;
        float minX, minY, maxX, maxY;
    };
    void collectRangesInView(const engine::Rect& view);

    std::unique_ptr<engine::Mesh> _mesh;    // the vertex list and its buffer, built once in init
    engine::Texture2D* _texture = nullptr;  // retained
    engine::MeshCommand _drawCommand;
    std::vector<Cell> _cells;
    std::vector<engine::VertexRange> _drawnRanges;  // of the last draw, read by the renderer
};

// A frame over the paper texture ("Textures/Tileable/paper", compressed variant) with exactly the given
// rectangle (texture pixels), rotated flag, offset and untrimmed size.
engine::SpriteFrame* createPaperSpriteFrame(const engine::Rect& rect, bool rotated, const engine::Vec2& offset,
                                            const engine::Size& untrimmedSize);
// A sprite of createPaperSpriteFrame(...) with the same arguments.
engine::Sprite* createPaperBackground(const engine::Rect& rect, bool rotated, const engine::Vec2& offset,
                                      const engine::Size& untrimmedSize);
