/*
 * Uploads a triangle list to GL buffers once and replays it on each draw. create() checks the
 * indices, keeps the vertices and indices in memory and records the attribute set-up in a vertex
 * array object where one can be shared; otherwise drawNow() repeats that set-up each time. Drawing
 * selected ranges copies them from the kept vertices into a separate streaming buffer. GL calls
 * run in the constructor function, the draws and the destructor alike, so a current context is
 * needed for all three.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cstddef>

#include "engine/internal/GL.h"
#include "engine/internal/GLState.h"
#include "engine/render/GLCapabilities.h"
#include "engine/render/GLProgram.h"

namespace engine {

// x and y fill bytes 0-7, the colour 8-11, u and v 12-19. Padding or a reordered member would stop
// the build here.
static_assert(sizeof(V2F_C4B_T2F) == 20, "the mesh vertex layout is 20 bytes");
static_assert(offsetof(V2F_C4B_T2F, color) == 8);
static_assert(offsetof(V2F_C4B_T2F, u) == 12);

std::unique_ptr<Mesh> Mesh::create(std::vector<V2F_C4B_T2F> vertices, std::vector<uint16_t> indices, Usage usage) {
    if (!indices.empty()) {
        // A 16-bit index reaches 65535, hence 65536 vertices at most. Both checks come before any
        // GL object is made, so a refusal has nothing to clean up.
        if (vertices.size() > 65536) return nullptr;
        for (uint16_t index : indices) {
            if (index >= vertices.size()) return nullptr;
        }
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Mesh> mesh(new Mesh());
    mesh->_vertices = std::move(vertices);
    mesh->_indices = std::move(indices);
    // Judged once here; later changes of colour are not expected, as the vertices are only handed
    // out const. A mesh without vertices counts as white.
    mesh->_opaqueWhite = std::all_of(mesh->_vertices.begin(), mesh->_vertices.end(),
                                     [](const V2F_C4B_T2F& v) { return v.color == Color4B::WHITE; });
    const GLenum hint = usage == Usage::STREAM ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    if (GLCapabilities::supportsShareableVAO()) {
        gl::genVertexArrays(1, &mesh->_vao);
        // Bound before the index buffer, because the element array binding is stored in the vertex
        // array object and drawNow() relies on finding it there.
        gl::bindVertexArray(mesh->_vao);
    }
    glGenBuffers(1, &mesh->_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->_vertices.size() * sizeof(V2F_C4B_T2F)),
                 mesh->_vertices.data(), hint);
    if (!mesh->_indices.empty()) {
        glGenBuffers(1, &mesh->_ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->_indices.size() * sizeof(uint16_t)),
                     mesh->_indices.data(), hint);
    }
    if (mesh->_vao) {
        // Recorded in the vertex array object; without one, every draw sets the attributes.
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        // Each pointer captures the buffer bound to GL_ARRAY_BUFFER at this moment, so `_vbo` must
        // still be bound.
        mesh->setAttributePointers();
        // Nothing after us may record its own attribute set-up into this object.
        gl::bindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Comes after the vertex array object is unbound; done earlier, it would detach the index
    // buffer from it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return mesh;
}

Mesh::~Mesh() {
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_ibo) glDeleteBuffers(1, &_ibo);
    if (_rangesVbo) glDeleteBuffers(1, &_rangesVbo);
    if (_vao && gl::deleteVertexArrays) gl::deleteVertexArrays(1, &_vao);
}

// The pointers are byte offsets into whichever buffer is bound to GL_ARRAY_BUFFER, so callers bind
// `_vbo` or `_rangesVbo` first. Colour bytes are normalised: 255 reaches the shader as 1.0.
void Mesh::setAttributePointers() const {
    constexpr GLsizei stride = sizeof(V2F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(V2F_C4B_T2F, x)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(V2F_C4B_T2F, color)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(V2F_C4B_T2F, u)));
}

void Mesh::drawNow(const std::vector<VertexRange>* ranges) const {
    if (ranges && _indices.empty()) {
        // The ranges change from frame to frame: streamed into a buffer of their own, set up by hand
        // (the vertex array object records the mesh's own buffer).
        size_t count = 0;
        // The ranges must lie inside the mesh with end not below begin, as the subtraction is
        // unsigned. [0, 6) and [12, 15) make 9 vertices, the second range landing at vertex 6 of
        // the stream.
        for (const VertexRange& r : *ranges) count += r.end - r.begin;
        if (!_rangesVbo) glGenBuffers(1, &_rangesVbo);
        glstate::enableVertexAttribs(glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, _rangesVbo);
        // Null data only reserves storage, which the loop fills range by range. Asking for new
        // storage lets the driver leave the old one to draws still reading it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(V2F_C4B_T2F)), nullptr, GL_STREAM_DRAW);
        size_t offset = 0;
        for (const VertexRange& r : *ranges) {
            const size_t n = r.end - r.begin;
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset * sizeof(V2F_C4B_T2F)),
                            static_cast<GLsizeiptr>(n * sizeof(V2F_C4B_T2F)), &_vertices[r.begin]);
            offset += n;
        }
        setAttributePointers();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return;
    }
    if (_vao) {
        gl::bindVertexArray(_vao);
    } else {
        // Without a vertex array object the attributes are global state that other draws
        // overwrite, so they are set again for every draw.
        glstate::enableVertexAttribs(glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        setAttributePointers();
        if (_ibo) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    }
    if (_indices.empty()) {
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_vertices.size()));
    } else {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_indices.size()), GL_UNSIGNED_SHORT, nullptr);
    }
    if (_vao) {
        // Unbinding the object also takes its index buffer out of use, so only the other path has
        // to unbind that by hand.
        gl::bindVertexArray(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace engine
