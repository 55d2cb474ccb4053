#pragma once
// Commands queued during the visit and executed by the renderer in global-z order.
// A command is owned by the node that queues it and must live until the renderer has run.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

class GLProgram;
class Mesh;
struct VertexRange;
class Renderer;

// Interleaved vertex: position (3 floats), colour (4 bytes), texture coordinates (2 floats): 24 bytes.
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    float u = 0.f, v = 0.f;
};

// Corners of a quad in the engine's order: top left, bottom left, top right, bottom right.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl, bl, tr, br;
};

class RenderCommand {
public:
    enum class Type { QUAD, MESH, CUSTOM, GROUP };
    virtual ~RenderCommand() = default;
    Type getType() const { return _type; }
    float getGlobalZOrder() const { return _globalZOrder; }

protected:
    explicit RenderCommand(Type type) : _type(type) {}
    Type _type;
    float _globalZOrder = 0.f;
};

// Textured quads, batched with neighbouring quad commands of the same texture, program and blend.
class QuadCommand : public RenderCommand {
public:
    QuadCommand() : RenderCommand(Type::QUAD) {}
    // `quads` stays owned by the caller; the model view is copied.
    void init(float globalZOrder, uint32_t textureId, GLProgram* program, const BlendFunc& blend,
              const V3F_C4B_T2F_Quad* quads, size_t quadCount, const Mat4& modelView);
    uint32_t getTextureId() const { return _textureId; }
    GLProgram* getProgram() const { return _program; }
    const BlendFunc& getBlendFunc() const { return _blend; }
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    size_t getQuadCount() const { return _quadCount; }
    const Mat4& getModelView() const { return _modelView; }
    bool sameMaterial(const QuadCommand& o) const {
        return _textureId == o._textureId && _program == o._program && _blend == o._blend;
    }

private:
    uint32_t _textureId = 0;
    GLProgram* _program = nullptr;
    BlendFunc _blend;
    const V3F_C4B_T2F_Quad* _quads = nullptr;
    size_t _quadCount = 0;
    Mat4 _modelView;
};

// What a mesh command draws instead of its own texture: one or two textures whose coordinates come from
// the mesh's positions, under a constant colour (the mapped programs of GLProgram.h). Drawn with the
// command's blend; the command's texture and program are not used.
struct MeshLayers {
    uint32_t texture = 0;
    Mat4 textureMatrix;        // mesh position -> texture coordinates of `texture`
    uint32_t overTexture = 0;  // 0: none; else premultiplied, laid over `texture`
    Mat4 overTextureMatrix;
    Color4F tint{0.f, 0.f, 0.f, 0.f};  // premultiplied: tint + (1 - tint.a) x the textures
};

// A mesh (Mesh.h) drawn with a texture, program and blend under a model view. Neighbouring mesh
// commands of the same material and model view share its set-up; each mesh is one draw call.
class MeshCommand : public RenderCommand {
public:
    MeshCommand() : RenderCommand(Type::MESH) {}
    // `mesh` stays owned by the caller; the model view is copied.
    void init(float globalZOrder, const Mesh* mesh, uint32_t textureId, GLProgram* program, const BlendFunc& blend,
              const Mat4& modelView);
    // Draws only these vertex ranges of the mesh (one without indices) this time, e.g. the triangles in
    // view, still in one draw call; null draws the whole mesh. Stays owned by the caller, like the
    // mesh; init() clears it.
    void setVertexRanges(const std::vector<VertexRange>* ranges) { _ranges = ranges; }
    // Draws with these layers instead of the texture and program (null: as given). Stays owned by the
    // caller until the renderer has run; init() clears it.
    void setLayers(const MeshLayers* layers) { _layers = layers; }
    const MeshLayers* getLayers() const { return _layers; }
    const std::vector<VertexRange>* getVertexRanges() const { return _ranges; }
    // What the draw sends: the ranges' vertices, or the whole mesh's.
    size_t getDrawnVertexCount() const;
    const Mesh* getMesh() const { return _mesh; }
    uint32_t getTextureId() const { return _textureId; }
    GLProgram* getProgram() const { return _program; }
    const BlendFunc& getBlendFunc() const { return _blend; }
    const Mat4& getModelView() const { return _modelView; }
    // Whether `o`'s set-up is this one's; never with layers, which set up their own.
    bool sameSetUp(const MeshCommand& o) const {
        return !_layers && !o._layers && _textureId == o._textureId && _program == o._program && _blend == o._blend &&
               _modelView == o._modelView;
    }

private:
    const Mesh* _mesh = nullptr;
    const std::vector<VertexRange>* _ranges = nullptr;
    const MeshLayers* _layers = nullptr;
    uint32_t _textureId = 0;
    GLProgram* _program = nullptr;
    BlendFunc _blend;
    Mat4 _modelView;
};

// Runs a function at its turn (own GL drawing, state changes such as render targets or scissors).
class CustomCommand : public RenderCommand {
public:
    CustomCommand() : RenderCommand(Type::CUSTOM) {}
    void init(float globalZOrder) { _globalZOrder = globalZOrder; }
    std::function<void()> func;
};

// Executes a whole render queue at its turn (render targets, clipping).
class GroupCommand : public RenderCommand {
public:
    GroupCommand() : RenderCommand(Type::GROUP) {}
    // Takes a fresh render queue from `renderer`, the one the group is queued in.
    void init(float globalZOrder, Renderer& renderer);
    int getRenderQueueId() const { return _queueId; }

private:
    int _queueId = -1;
};

}  // namespace engine
