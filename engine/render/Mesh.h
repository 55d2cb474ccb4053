#pragma once
// Textured triangles kept in a GL buffer of their own: made once, drawn every frame by a mesh command
// (RenderCommand.h) with any texture, program and blend. Where the GPU shares vertex array objects, one
// records the attribute set-up; nothing is left bound after making or drawing a mesh.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

// Interleaved mesh vertex: position (2 floats), colour (4 bytes), texture coordinates (2 floats): 20 bytes.
struct V2F_C4B_T2F {
    float x = 0.f, y = 0.f;
    Color4B color;
    float u = 0.f, v = 0.f;
};

// Vertices [begin, end) of a mesh.
struct VertexRange {
    uint32_t begin = 0, end = 0;
};

class Mesh {
public:
    // How often the buffer's contents are expected to change (a hint to the GL driver).
    enum class Usage { STATIC, STREAM };

    // A mesh drawing the vertices as a list of triangles: three consecutive vertices (or, when
    // `indices` is not empty, three consecutive indices) make one. Needs a current GL context. Null when
    // an index points past the vertices, or when indices are given for more vertices than 16-bit
    // indices reach.
    static std::unique_ptr<Mesh> create(std::vector<V2F_C4B_T2F> vertices, std::vector<uint16_t> indices = {},
                                        Usage usage = Usage::STATIC);
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    const std::vector<V2F_C4B_T2F>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    // What one draw of the mesh sends: the indices, or the vertices when there are none.
    size_t getDrawnVertexCount() const { return _indices.empty() ? _vertices.size() : _indices.size(); }
    bool usesVertexArrayObject() const { return _vao != 0; }
    // Every vertex colour is opaque white (the colours then change nothing a program multiplies).
    bool isOpaqueWhite() const { return _opaqueWhite; }

private:
    friend class Renderer;
    Mesh() = default;
    // Binds the attribute set-up, issues the draw and unbinds again (with the command's program,
    // texture and blend in place). With `ranges` (of a mesh without indices), draws only those
    // vertices, streamed into a buffer of their own, still in one draw call.
    void drawNow(const std::vector<VertexRange>* ranges = nullptr) const;
    void setAttributePointers() const;

    std::vector<V2F_C4B_T2F> _vertices;
    std::vector<uint16_t> _indices;
    bool _opaqueWhite = false;
    unsigned _vao = 0;  // only where shareable vertex array objects exist
    unsigned _vbo = 0;
    unsigned _ibo = 0;                // only with indices
    mutable unsigned _rangesVbo = 0;  // made on the first draw of ranges
};

}  // namespace engine
