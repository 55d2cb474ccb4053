/*
 * Turns a list of triangles, or an outline with holes that is triangulated first, into one
 * textured mesh and draws only the parts of it in view. Building sorts the triangles into square
 * cells, so that each cell owns one unbroken run of vertices and a bounding box. Drawing takes the
 * renderer's visit area back into the polygon's units, collects the runs whose boxes meet it and
 * hands them to the draw command with the mesh. The plain draw and the layered one share that path
 * and differ in blending and layers. Two helpers at the end make sprites of the paper texture.
 */
#include "level/TexturedPolygon.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/AssetLoading.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "level/Triangulation.h"

namespace {
// The same path as ProceduralBackground::PAPER_TEXTURE, spelled out again: change both together if
// they are to show the same paper.
constexpr const char* kPaperTexture = "Textures/Tileable/paper";
}  // namespace

// Every three consecutive points are one triangle. A larger scale repeats the texture more often:
// with a texture 512 wide and scale 2 it repeats every 256 units.
TexturedPolygon* TexturedPolygon::create(const std::vector<engine::Vec3>& triangles, const std::string& textureFile,
                                         float scale) {
    return engine::createAutoreleased<TexturedPolygon>(triangles, textureFile, scale);
}

TexturedPolygon* TexturedPolygon::createWithUntriangulated(const std::vector<engine::Vec2>& outline,
                                                           const std::string& textureFile, float scale,
                                                           const std::vector<std::vector<engine::Vec2>>& holes) {
    auto* polygon = new TexturedPolygon();
    if (polygon->initWithUntriangulated(outline, textureFile, scale, holes)) {
        polygon->autorelease();
        return polygon;
    }
    // Not yet autoreleased at this point, so it is deleted directly.
    delete polygon;
    return nullptr;
}

TexturedPolygon::~TexturedPolygon() {
    if (_texture) _texture->release();
}

// Without a mesh this returns a static empty list, so the reference stays valid and callers can
// test for empty without knowing about the mesh.
const std::vector<TexturedPolygon::Vertex>& TexturedPolygon::getVertices() const {
    static const std::vector<Vertex> none;
    return _mesh ? _mesh->getVertices() : none;
}

bool TexturedPolygon::initWithUntriangulated(const std::vector<engine::Vec2>& outline, const std::string& textureFile,
                                             float scale, const std::vector<std::vector<engine::Vec2>>& holes) {
    return init(triangulate(outline, holes), textureFile, scale);
}

bool TexturedPolygon::init(const std::vector<engine::Vec3>& triangles, const std::string& textureFile, float scale) {
    if (!Node::init()) return false;
    // The texture comes first: loadShader sets its parameters and the texture coordinates below
    // divide by its size.
    loadTexture(textureFile);
    loadShader();

    const engine::Size size = _texture->getContentSize();
    // Triangles grouped by the cell of their centroid (rows of cells, bottom up), so that a draw can
    // send only the cells in view. The triangles do not overlap: their order does not show.
    const size_t triangleCount = triangles.size() / 3;
    struct Keyed {
        int64_t cell;
        uint32_t triangle;
    };
    std::vector<Keyed> keyed(triangleCount);
    std::vector<std::pair<int64_t, int64_t>> cells(triangleCount);  // row and column of each triangle
    auto cellOf = [](float v) { return static_cast<int64_t>(std::floor(v / CELL_SIZE)); };
    int64_t minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0;
    for (size_t t = 0; t < triangleCount; ++t) {
        const engine::Vec3* p = &triangles[t * 3];
        const float cx = (p[0].x + p[1].x + p[2].x) / 3.f, cy = (p[0].y + p[1].y + p[2].y) / 3.f;
        // Cells within +-2^31 in both axes; beyond that culling only groups less well.
        const int64_t row = cellOf(cy), column = cellOf(cx);
        // One number that sorts by row, then by column: row 0, column 5 gives 5, and row 1, column
        // -1 gives 4294967295, still after it.
        keyed[t] = {row * (int64_t{1} << 32) + column, static_cast<uint32_t>(t)};
        cells[t] = {row, column};
        minRow = t == 0 ? row : std::min(minRow, row);
        maxRow = t == 0 ? row : std::max(maxRow, row);
        minColumn = t == 0 ? column : std::min(minColumn, column);
        maxColumn = t == 0 ? column : std::max(maxColumn, column);
    }
    // In the order of their cells, and in their own order within a cell: counted into the cells of the
    // polygon's bounds when there are not many more of those than triangles, else sorted.
    std::vector<Keyed> order;
    // With no triangles the bounds stay 0, giving one row and one column, and the loops below do
    // nothing.
    const uint64_t columns = static_cast<uint64_t>(maxColumn - minColumn) + 1;
    const uint64_t rows = static_cast<uint64_t>(maxRow - minRow) + 1;
    // The side limits are tested first and keep the product below 2^40. The last test bounds the
    // memory for the counters: 100 triangles allow up to 1424 cells.
    if (maxColumn - minColumn < (int64_t{1} << 20) && maxRow - minRow < (int64_t{1} << 20) &&
        columns * rows <= 4 * triangleCount + 1024) {
        std::vector<uint32_t> bucket(triangleCount);
        std::vector<uint32_t> start(static_cast<size_t>(columns * rows) + 1, 0);
        for (size_t t = 0; t < triangleCount; ++t) {
            bucket[t] = static_cast<uint32_t>(static_cast<uint64_t>(cells[t].first - minRow) * columns +
                                              static_cast<uint64_t>(cells[t].second - minColumn));
            // Counted one place further on, so that the running sum leaves in start[b] the number
            // of triangles in the buckets before b. Counts of 2, 0 and 3 give 0, 2, 2, 5: the
            // third bucket fills places 2 to 4.
            ++start[bucket[t] + 1];
        }
        for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        order.resize(triangleCount);
        for (size_t t = 0; t < triangleCount; ++t) order[start[bucket[t]]++] = keyed[t];
    } else {
        order = std::move(keyed);
        // Stable, to keep the input order within a cell as the counting does.
        std::stable_sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) { return a.cell < b.cell; });
    }
    std::vector<Vertex> vertices;
    vertices.reserve(triangleCount * 3);
    _cells.clear();
    for (size_t i = 0; i < order.size(); ++i) {
        const auto begin = static_cast<uint32_t>(vertices.size());
        if (i == 0 || order[i].cell != order[i - 1].cell) {
            const engine::Vec3& first = triangles[order[i].triangle * 3];
            // The box starts as a point on the cell's first vertex; starting from zeros would
            // stretch it to the origin.
            _cells.push_back({begin, begin, first.x, first.y, first.x, first.y});
        }
        Cell& cell = _cells.back();
        for (size_t k = 0; k < 3; ++k) {
            const engine::Vec3& p = triangles[order[i].triangle * 3 + k];
            // Coordinates run past 0 to 1 on large polygons and rely on the REPEAT wrapping set in
            // loadShader. The second one is flipped: y = 0 gives 1, and a y of height / scale
            // gives 0.
            vertices.push_back(Vertex{p.x, p.y, engine::Color4B(255, 255, 255, 255), scale * p.x / size.width,
                                      1.f - scale * p.y / size.height});
            cell.minX = std::min(cell.minX, p.x);
            cell.minY = std::min(cell.minY, p.y);
            cell.maxX = std::max(cell.maxX, p.x);
            cell.maxY = std::max(cell.maxY, p.y);
        }
        // The next cell begins here, so the cells cover the vertices without gaps, which
        // collectRangesInView needs to join neighbours.
        cell.end = static_cast<uint32_t>(vertices.size());
    }
    // Joined ranges are never more than the cells, so collecting them while drawing does not
    // reallocate.
    _drawnRanges.reserve(_cells.size());
    // Built once and drawn every frame; uploaded with the stream-draw hint.
    _mesh = engine::Mesh::create(std::move(vertices), {}, engine::Mesh::Usage::STREAM);
    return _mesh != nullptr;
}

bool TexturedPolygon::loadTexture(const std::string& file) {
    engine::Texture2D* texture = loadTextureSafe(file);
    // Retained before the old one is released, so that loading the same texture again cannot free
    // it in between.
    texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    return true;
}

void TexturedPolygon::loadShader() {
    // These belong to the texture object, so whatever else draws with the same object gets them
    // too.
    _texture->setTexParameters(
        {engine::Texture2D::LINEAR, engine::Texture2D::LINEAR, engine::Texture2D::REPEAT, engine::Texture2D::REPEAT});
    setGLProgram(
        engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
}

void TexturedPolygon::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t /*flags*/) {
    drawWithLayers(renderer, transform, nullptr);
}

void TexturedPolygon::drawWithLayers(engine::Renderer* renderer, const engine::Mat4& transform,
                                     const engine::MeshLayers* layers) {
    if (getVertices().empty()) return;
    // Only the cells in view are sent (the view taken back into the polygon's own units).
    _drawnRanges.clear();
    engine::Rect area;
    if (renderer->getVisitArea(area)) {
        collectRangesInView(engine::transformedBounds(transform.getInversed(), area));
        // This return must come before the clearing below: from there on an empty list means the
        // whole mesh, not nothing.
        if (_drawnRanges.empty()) return;  // nothing in view
        const bool everything =
            _drawnRanges.size() == 1 && _drawnRanges[0].begin == 0 && _drawnRanges[0].end == getVertices().size();
        if (everything) _drawnRanges.clear();  // the mesh's own buffer, as it is
    }
    // The node's colour and opacity are not applied: the vertex colour is fixed white. Layers replace
    // what is under the mesh: opaque, nothing to blend.
    _drawCommand.init(_globalZOrder, _mesh.get(), _texture->getName(), _glProgram,
                      layers ? engine::BlendFunc::DISABLE : engine::BlendFunc::ALPHA_PREMULTIPLIED, transform);
    // The command is given the address of the member list, not of a local one. Null stands for the
    // whole mesh, also when the renderer has no visit area.
    _drawCommand.setVertexRanges(_drawnRanges.empty() ? nullptr : &_drawnRanges);
    _drawCommand.setLayers(layers);
    renderer->addCommand(&_drawCommand);
}

// Appends to _drawnRanges, which the caller has cleared. The boxes come from the vertices, not the
// cell squares, since a triangle is filed by its centroid and may reach beyond its cell. A box
// that just touches the view counts as in view.
void TexturedPolygon::collectRangesInView(const engine::Rect& view) {
    for (const Cell& cell : _cells) {
        if (cell.maxX < view.getMinX() || cell.minX > view.getMaxX() || cell.maxY < view.getMinY() ||
            cell.minY > view.getMaxY())
            continue;
        // Neighbouring cells in view make one range.
        if (!_drawnRanges.empty() && _drawnRanges.back().end == cell.begin) {
            // Cells 0-30, 30-90 and 90-120 all in view give the single range 0-120; with the
            // middle one out of view they give 0-30 and 90-120.
            _drawnRanges.back().end = cell.end;
        } else {
            _drawnRanges.push_back({cell.begin, cell.end});
        }
    }
}

engine::SpriteFrame* createPaperSpriteFrame(const engine::Rect& rect, bool rotated, const engine::Vec2& offset,
                                            const engine::Size& untrimmedSize) {
    return engine::SpriteFrame::createWithTexture(loadCompressedTexture(kPaperTexture), rect, rotated, offset,
                                                  untrimmedSize);
}

engine::Sprite* createPaperBackground(const engine::Rect& rect, bool rotated, const engine::Vec2& offset,
                                      const engine::Size& untrimmedSize) {
    return engine::Sprite::createWithSpriteFrame(createPaperSpriteFrame(rect, rotated, offset, untrimmedSize));
}
