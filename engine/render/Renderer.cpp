/*
 * Collects render commands in queues during the visit and turns them into GL draws in render().
 * Queue 0 is the main one; groups take further queues from a pool and are executed recursively
 * where their command stands. Quads are transformed on the CPU and gathered into a batch until the
 * material changes, the batch is full or something else must draw, and then flush() sends them.
 * Meshes are drawn one by one, reusing the previous mesh's set-up while `_lastMesh` still
 * describes the GL state. Commands are held by pointer, so they must live until render() or
 * clean() has emptied the queues.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "engine/base/Log.h"
#include "engine/internal/GL.h"
#include "engine/internal/GLState.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {
constexpr size_t kMaxBatchQuads = 16384;  // 65536 vertices: 16-bit indices
}

void QuadCommand::init(float globalZOrder, uint32_t textureId, GLProgram* program, const BlendFunc& blend,
                       const V3F_C4B_T2F_Quad* quads, size_t quadCount, const Mat4& modelView) {
    _globalZOrder = globalZOrder;
    _textureId = textureId;
    _program = program;
    _blend = blend;
    // Only the pointer is kept: the corners are read when the command is executed, so changes made
    // to them before that still show.
    _quads = quads;
    _quadCount = quadCount;
    _modelView = modelView;
}

void MeshCommand::init(float globalZOrder, const Mesh* mesh, uint32_t textureId, GLProgram* program,
                       const BlendFunc& blend, const Mat4& modelView) {
    _globalZOrder = globalZOrder;
    _mesh = mesh;
    // Cleared so that a command reused for the next frame does not keep old pointers; ranges and
    // layers therefore have to be set after init().
    _ranges = nullptr;
    _layers = nullptr;
    _textureId = textureId;
    _program = program;
    _blend = blend;
    _modelView = modelView;
}

size_t MeshCommand::getDrawnVertexCount() const {
    if (!_mesh) return 0;
    // Ranges count only for a mesh without indices, the same rule drawMesh() follows. Ranges [0,
    // 3) and [9, 15) give 9.
    if (!_ranges || !_mesh->getIndices().empty()) return _mesh->getDrawnVertexCount();
    size_t n = 0;
    for (const VertexRange& r : *_ranges) n += r.end - r.begin;
    return n;
}

void GroupCommand::init(float globalZOrder, Renderer& renderer) {
    _globalZOrder = globalZOrder;
    // Each call takes another queue, and render() or clean() puts it back in the pool, so the id
    // holds for one frame and init() is due again in the next.
    _queueId = renderer.createRenderQueue();
}

// Makes the main queue and the bottom entries of both stacks. popGroup() and popProjection() leave
// those entries in place, so there is a current queue and projection even after too many pops.
Renderer::Renderer() {
    _queues.emplace_back();
    _groupStack.push_back(0);
    _projectionStack.push_back(Mat4::IDENTITY);
}

Renderer::~Renderer() {
    if (_whiteTexture) _whiteTexture->release();
    if (_glReady) {
        glDeleteBuffers(1, &_vbo);
        glDeleteBuffers(1, &_ibo);
    }
}

// Needs a current GL context; until it has run, render() drops the queued commands without
// drawing. The index buffer is filled once for the largest batch, since the corner pattern is the
// same for each quad.
void Renderer::initGLView() {
    if (_glReady) return;
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ibo);
    std::vector<uint16_t> indices(kMaxBatchQuads * 6);
    for (size_t i = 0; i < kMaxBatchQuads; ++i) {
        // The last quad starts at 16383 * 4 = 65532 and its last corner is 65535, the largest
        // 16-bit value. Quad 1 gets the indices 4, 5, 6, 6, 5, 7.
        auto base = static_cast<uint16_t>(i * 4);
        // Corners tl, bl, tr, br: two triangles (tl, bl, tr) and (tr, bl, br).
        uint16_t* q = &indices[i * 6];
        q[0] = base;
        q[1] = static_cast<uint16_t>(base + 1);
        q[2] = static_cast<uint16_t>(base + 2);
        q[3] = static_cast<uint16_t>(base + 2);
        q[4] = static_cast<uint16_t>(base + 1);
        q[5] = static_cast<uint16_t>(base + 3);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    _glReady = true;
}

// Queues into the group pushed last, or the main queue when none is.
void Renderer::addCommand(RenderCommand* command) { addCommand(command, _groupStack.back()); }

void Renderer::addCommand(RenderCommand* command, int queueId) {
    assert(command);
    // A command for an unknown queue, such as the -1 of a group that was not initialised, is
    // dropped silently.
    if (queueId < 0 || static_cast<size_t>(queueId) >= _queues.size()) return;
    _queues[static_cast<size_t>(queueId)].push_back(command);
}

void Renderer::pushGroup(int queueId) { _groupStack.push_back(queueId); }

void Renderer::popGroup() {
    if (_groupStack.size() > 1) _groupStack.pop_back();
}

// Prefers a pooled queue, which is already empty because render() and clean() clear queues before
// pooling them. The result is above 0, as the constructor has taken that index. Growing `_queues`
// may move the inner vectors, so references to them must not be held across this call.
int Renderer::createRenderQueue() {
    if (!_freeQueues.empty()) {
        int id = _freeQueues.back();
        _freeQueues.pop_back();
        return id;
    }
    _queues.emplace_back();
    return static_cast<int>(_queues.size() - 1);
}

size_t Renderer::queuedCommandCount() const {
    size_t n = 0;
    // Counts the commands of all queues, including ones no queued group command leads to.
    for (const auto& q : _queues) n += q.size();
    return n;
}

namespace {

// FNV-1a, 64 bits.
struct Checksum {
    uint64_t value = 1469598103934665603ull;
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
    }
    // Hashes the raw bytes of the value, so 0.0f and -0.0f give different sums. A type with
    // padding would bring in bytes that carry no value.
    template <typename T>
    void add(const T& v) {
        add(&v, sizeof v);
    }
};

// Walks a queue in the order of queuing, not sorted by z as processQueue() does, and follows
// groups depth first. The depth limit ends the walk when groups contain each other in a circle.
void addQueue(const std::vector<std::vector<RenderCommand*>>& queues, size_t id, int depth, Checksum& sum) {
    if (id >= queues.size() || depth > 64) return;
    for (const RenderCommand* command : queues[id]) {
        sum.add(static_cast<int>(command->getType()));
        sum.add(command->getGlobalZOrder());
        switch (command->getType()) {
            case RenderCommand::Type::QUAD: {
                const auto* quad = static_cast<const QuadCommand*>(command);
                sum.add(quad->getBlendFunc().src);
                sum.add(quad->getBlendFunc().dst);
                for (size_t q = 0; q < quad->getQuadCount(); ++q) {
                    // The four corners are consecutive members of one type, so they are read as an
                    // array in the order tl, bl, tr, br.
                    const V3F_C4B_T2F* corners = &quad->getQuads()[q].tl;
                    for (int i = 0; i < 4; ++i) {
                        // Transformed corners are summed rather than the matrix, so a moved quad
                        // and one whose corners were written at the new place come out alike.
                        // Texture and program are left out: frames that differ only in those have
                        // the same sum.
                        const Vec3 p = quad->getModelView().transformPoint(corners[i].vertices);
                        sum.add(p.x);
                        sum.add(p.y);
                        sum.add(corners[i].colors);
                        sum.add(corners[i].u);
                        sum.add(corners[i].v);
                    }
                }
                break;
            }
            case RenderCommand::Type::MESH: {
                const auto* mesh = static_cast<const MeshCommand*>(command);
                sum.add(mesh->getBlendFunc().src);
                sum.add(mesh->getBlendFunc().dst);
                // A mesh counts by its matrix and the number of vertices drawn; changing vertex
                // values while keeping their number does not alter the sum.
                sum.add(mesh->getModelView().m);
                sum.add(mesh->getDrawnVertexCount());
                break;
            }
            case RenderCommand::Type::CUSTOM:
                // The function cannot be hashed, so a custom command adds just its type and z
                // order.
                break;
            case RenderCommand::Type::GROUP: {
                const int group = static_cast<const GroupCommand*>(command)->getRenderQueueId();
                // Skips groups without a queue (-1), the main queue and a group queued directly in
                // itself.
                if (group > 0 && static_cast<size_t>(group) != id) {
                    addQueue(queues, static_cast<size_t>(group), depth + 1, sum);
                }
                break;
            }
        }
    }
}

}  // namespace

// Has to be called before render(), which empties the queues; afterwards it gives the sum of an
// empty queue.
uint64_t Renderer::queuedChecksum() const {
    Checksum sum;
    addQueue(_queues, 0, 0, sum);
    return sum.value;
}

void Renderer::pushVisitArea(const Rect& area) { _visitAreas.push_back(area); }

void Renderer::popVisitArea() {
    if (!_visitAreas.empty()) _visitAreas.pop_back();
}

// Returns false and leaves `out` untouched when no area has been pushed.
bool Renderer::getVisitArea(Rect& out) const {
    if (_visitAreas.empty()) return false;
    out = _visitAreas.back();
    return true;
}

// With no area pushed everything counts as visible. Only the innermost area is tested, so a caller
// nesting areas must push one already cut to the outer area if both are to apply.
bool Renderer::checkVisibility(const Mat4& transform, const Size& size) const {
    if (_visitAreas.empty()) return true;
    return transformedBounds(transform, Rect(Vec2::ZERO, size)).intersectsRect(_visitAreas.back());
}

void Renderer::popProjection() {
    if (_projectionStack.size() > 1) _projectionStack.pop_back();
}

void Renderer::setViewport(int x, int y, int width, int height) {
    // The copy is kept even without GL, because getViewport() and addFill() read it instead of
    // asking the driver.
    _viewport[0] = x;
    _viewport[1] = y;
    _viewport[2] = width;
    _viewport[3] = height;
    if (_glReady) glViewport(x, y, width, height);
}

void Renderer::getViewport(int out[4]) const {
    for (int i = 0; i < 4; ++i) out[i] = _viewport[i];
}

void Renderer::clearScreen(int frameWidth, int frameHeight, const Color4F& color) {
    if (!_glReady) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // glClear obeys the scissor test, which would otherwise limit clearing to the last scissor
    // box.
    glDisable(GL_SCISSOR_TEST);
    setViewport(0, 0, frameWidth, frameHeight);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Renderer::finish() const {
    if (_glReady) glFinish();
}

Renderer::Bindings Renderer::getBindings() const {
    Bindings bindings;
    if (!_glReady) return bindings;
    GLint value = 0;
    // Without vertex array functions the query itself would be a GL error, so the field keeps its
    // default.
    if (gl::bindVertexArray) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &value);
        bindings.vertexArray = static_cast<unsigned>(value);
    }
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
    bindings.arrayBuffer = static_cast<unsigned>(value);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &value);
    bindings.elementArrayBuffer = static_cast<unsigned>(value);
    return bindings;
}

// Takes framebuffer pixels and narrows the scissor to the part shared with the enclosing one. The
// GL state changes at once, not at a queued position, so during a frame this belongs in a custom
// command's function.
void Renderer::pushScissor(int x, int y, int width, int height) {
    // Quads already batched were queued under the previous scissor and must be drawn before it
    // changes; popScissor() flushes for the same reason.
    flush();
    Scissor s{x, y, std::max(0, width), std::max(0, height)};
    if (!_scissorStack.empty()) {
        const Scissor& p = _scissorStack.back();
        int x0 = std::max(s.x, p.x), y0 = std::max(s.y, p.y);
        int x1 = std::min(s.x + s.w, p.x + p.w), y1 = std::min(s.y + s.h, p.y + p.h);
        // Inside (0, 0, 100, 100), a push of (50, 50, 100, 100) becomes (50, 50, 50, 50). Boxes
        // that do not meet get size 0, which lets no pixel through.
        s = Scissor{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    _scissorStack.push_back(s);
    if (_glReady) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(s.x, s.y, s.w, s.h);
    }
}

void Renderer::popScissor() {
    flush();
    if (_scissorStack.empty()) return;
    _scissorStack.pop_back();
    if (!_glReady) return;
    if (_scissorStack.empty()) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        // The stack holds boxes already intersected, so the enclosing one can be restored as it
        // is.
        const Scissor& s = _scissorStack.back();
        glScissor(s.x, s.y, s.w, s.h);
    }
}

// Made on first use and kept by retain() until the destructor releases it. Null when the texture
// could not be made; the next call then tries again.
Texture2D* Renderer::getWhiteTexture() {
    if (!_whiteTexture) {
        const uint8_t white[4] = {255, 255, 255, 255};
        _whiteTexture = Texture2D::createWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1);
        if (_whiteTexture) _whiteTexture->retain();
    }
    return _whiteTexture;
}

void Renderer::render() {
    if (_rendering) return;  // a render target asked for "now" while the frame is executing
    _rendering = true;
    // Starts without a remembered mesh, since GL state may have changed between frames.
    _lastMesh = nullptr;
    if (_glReady) {
        processQueue(0, 0);
        flush();
    }
    _lastMesh = nullptr;  // the commands belong to their nodes again
    // Every queue but the main one goes back to the pool.
    for (size_t i = 0; i < _queues.size(); ++i) {
        // Runs without GL too, so the queues do not grow and hold pointers to commands whose nodes
        // may be gone.
        _queues[i].clear();
        // The search keeps an id from entering the pool twice, which would hand one queue to two
        // groups.
        if (i > 0 && std::find(_freeQueues.begin(), _freeQueues.end(), static_cast<int>(i)) == _freeQueues.end())
            _freeQueues.push_back(static_cast<int>(i));
    }
    // A pushGroup() without its popGroup() thus cannot send the next frame's commands into a
    // pooled queue.
    _groupStack.assign(1, 0);
    _rendering = false;
}

// Empties the queues as render() does but draws nothing, and also drops the unfinished batch,
// whose material points at a command. Useful before queued commands are destroyed ahead of their
// turn.
void Renderer::clean() {
    for (size_t i = 0; i < _queues.size(); ++i) {
        _queues[i].clear();
        if (i > 0 && std::find(_freeQueues.begin(), _freeQueues.end(), static_cast<int>(i)) == _freeQueues.end())
            _freeQueues.push_back(static_cast<int>(i));
    }
    _groupStack.assign(1, 0);
    _batchVertices.clear();
    _batchMaterial = nullptr;
    _lastMesh = nullptr;
}

void Renderer::processQueue(int queueId, int depth) {
    if (depth > 64) return;  // a group that contains itself
    // Copy: executing a command may queue into a fresh queue, which can reallocate _queues.
    std::vector<RenderCommand*> commands = _queues[static_cast<size_t>(queueId)];
    // The sort must be stable: commands of equal z keep the order in which they were queued, which
    // decides what lies on top.
    std::stable_sort(commands.begin(), commands.end(), [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalZOrder() < b->getGlobalZOrder();
    });
    for (size_t i = 0; i < commands.size(); ++i) {
        RenderCommand* command = commands[i];
        switch (command->getType()) {
            case RenderCommand::Type::QUAD: {
                auto* quad = static_cast<QuadCommand*>(command);
                // A backdrop and the overlay drawn right after it over the same corners: one pass.
                if (i + 1 < commands.size() && commands[i + 1]->getType() == RenderCommand::Type::QUAD &&
                    drawLayered(*quad, *static_cast<QuadCommand*>(commands[i + 1]))) {
                    // The overlay has been drawn together with this quad, so the loop steps over
                    // it.
                    ++i;
                    break;
                }
                // Quads of the same material stay in one batch, whatever their model views or the
                // commands they come from.
                if (_batchMaterial && !_batchMaterial->sameMaterial(*quad)) flush();
                appendQuads(*quad);
                break;
            }
            case RenderCommand::Type::MESH:
                // Quads gathered so far come earlier in the order and must reach the framebuffer
                // before the mesh.
                flush();
                drawMesh(*static_cast<MeshCommand*>(command));
                break;
            case RenderCommand::Type::CUSTOM: {
                // The function may draw or change the render target, so pending quads are sent
                // while the state they were queued for still holds.
                flush();
                auto* custom = static_cast<CustomCommand*>(command);
                if (custom->func) custom->func();
                // Custom drawing may change any state behind the cache's back.
                glstate::invalidate();
                _lastMesh = nullptr;
                break;
            }
            case RenderCommand::Type::GROUP: {
                flush();
                auto* group = static_cast<GroupCommand*>(command);
                int id = group->getRenderQueueId();
                // A group's commands are sorted only among themselves, so their z order cannot
                // lift them out of the group. Nothing is flushed on return: the group's last quads
                // may share a batch with the quads that follow it.
                if (id > 0 && static_cast<size_t>(id) < _queues.size() && id != queueId) processQueue(id, depth + 1);
                break;
            }
        }
    }
}

// Sets up program, uniforms, blend and texture in one of three ways, then draws: layers bring
// their own set-up, a mesh matching the previous one reuses what is in place, and anything else is
// set up afresh. The caller has flushed the quads already.
void Renderer::drawMesh(const MeshCommand& command) {
    const Mesh* mesh = command.getMesh();
    const size_t drawn = command.getDrawnVertexCount();
    if (!mesh || drawn == 0) return;
    // Ranges stand for vertices of a mesh without indices; with indices the whole mesh is drawn.
    const std::vector<VertexRange>* ranges = mesh->getIndices().empty() ? command.getVertexRanges() : nullptr;
    // The set-up of the mesh drawn just before still holds when nothing was drawn in between.
    // (A white mesh over a swatch is set up with a program of its own; layers set up their own.)
    if (const MeshLayers* layers = command.getLayers()) {
        // The program with two textures is used only when an overlay texture is given; texture id
        // 0 means there is none.
        GLProgram* mapped = GLProgramCache::getInstance()->getGLProgram(
            layers->overTexture ? GLProgram::SHADER_NAME_POSITION_MAPPED_LAYERED_TINTED
                                : GLProgram::SHADER_NAME_POSITION_MAPPED_TINTED);
        if (!mapped) return;
        mapped->use();
        mapped->setUniformsForBuiltins(getProjection(), command.getModelView());
        mapped->setUniformMatrix4(mapped->getUniformLocation("u_texMatrix"), layers->textureMatrix);
        if (layers->overTexture) {
            mapped->setUniformMatrix4(mapped->getUniformLocation("u_texMatrix1"), layers->overTextureMatrix);
            glstate::bindSecondTexture2D(layers->overTexture);
        }
        const Color4F& tint = layers->tint;
        mapped->setUniform4f(mapped->getUniformLocation("u_tint"), tint.r, tint.g, tint.b, tint.a);
        glstate::blendFunc(command.getBlendFunc());
        glstate::bindTexture2D(layers->texture);
    } else if (!_lastMesh || !_lastMesh->sameSetUp(command) ||
               _lastMesh->getMesh()->isOpaqueWhite() != mesh->isOpaqueWhite()) {
        // Reached when no earlier mesh set-up still stands or the commands differ. Whiteness is
        // compared as well because it chooses the program below: a white and a coloured mesh of
        // the same material may need different ones.
        GLProgram* program = command.getProgram();
        const GLProgramCache* programs = GLProgramCache::getInstance();
        // A textured mesh over a solid swatch: its colour times the vertex colours, nothing sampled.
        Color4B swatch;
        GLProgram* tinted = nullptr;
        BlendFunc blend = command.getBlendFunc();
        // Only the standard textured program may be replaced; any other has to run as the command
        // asks, since its shader may do more than multiply texture and colour.
        if (program && program == programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR) &&
            Texture2D::uniformColorOf(command.getTextureId(), swatch)) {
            // White vertices leave the swatch as it is: no colour to interpolate, and an opaque swatch
            // drawn with premultiplied alpha replaces what is under it, which needs no blending.
            if (mesh->isOpaqueWhite()) {
                tinted = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_UNIFORM_COLOR);
                // Premultiplied blending adds (1 - alpha) of what is beneath; at alpha 255 that
                // share is 0, so writing the colour alone gives the same pixel.
                if (tinted && swatch.a == 255 && blend == BlendFunc::ALPHA_PREMULTIPLIED) blend = BlendFunc::DISABLE;
            }
            // Also the fallback for a white mesh when the uniform colour program is missing.
            if (!tinted) tinted = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TINTED);
        }
        if (tinted) {
            tinted->use();
            tinted->setUniformsForBuiltins(getProjection(), command.getModelView());
            // Bytes become the 0 to 1 range of the shader: 51 turns into 0.2.
            tinted->setUniform4f(tinted->getUniformLocation("u_tint"), swatch.r / 255.f, swatch.g / 255.f,
                                 swatch.b / 255.f, swatch.a / 255.f);
        } else if (program) {
            program->use();
            program->setUniformsForBuiltins(getProjection(), command.getModelView());
        }
        glstate::blendFunc(blend);
        // The tinted programs sample nothing, so the texture binding can stay as it was.
        if (!tinted) glstate::bindTexture2D(command.getTextureId());
    }
    mesh->drawNow(ranges);
    if (_measureFill) {
        const Mat4& mv = command.getModelView();
        const auto& vertices = mesh->getVertices();
        // Mesh positions are flat, so z is 0. The model view is applied here because addFill()
        // expects transformed corners.
        auto corner = [&](size_t i) { return mv.transformPoint(Vec3(vertices[i].x, vertices[i].y, 0.f)); };
        const auto& indices = mesh->getIndices();
        auto addRange = [&](size_t begin, size_t end) {
            // Only whole triangles count, as in GL_TRIANGLES: a range [0, 7) gives those starting
            // at 0 and 3, and vertex 6 is left over.
            for (size_t i = begin; i + 2 < end; i += 3) {
                if (indices.empty()) {
                    addFill(corner(i), corner(i + 1), corner(i + 2));
                } else {
                    addFill(corner(indices[i]), corner(indices[i + 1]), corner(indices[i + 2]));
                }
            }
        };
        if (ranges) {
            for (const VertexRange& r : *ranges) addRange(r.begin, r.end);
        } else {
            // `drawn` counts indices when the mesh has them and vertices otherwise, which is what
            // the loop steps through in each case.
            addRange(0, drawn);
        }
    }
    // Remembered so the next mesh can skip its set-up. A command with layers is stored too, but
    // sameSetUp() refuses it, so the next mesh is set up anew.
    _lastMesh = &command;
    addDrawnBatches(1);
    addDrawnVertices(static_cast<unsigned>(drawn));
}

namespace {

// Area of the triangle `corners` clipped to the rectangle [x0, x1] x [y0, y1] (Sutherland-Hodgman,
// one edge of the rectangle after the other: seven corners at most).
double clippedTriangleArea(const Vec2 (&corners)[3], float x0, float y0, float x1, float y1) {
    Vec2 first[8], second[8];
    // The two arrays take turns: each edge reads the polygon from `in`, writes the cut one to
    // `out`, and the swap makes that the input for the next edge.
    Vec2* in = first;
    Vec2* out = second;
    int n = 3;
    for (int i = 0; i < 3; ++i) in[i] = corners[i];
    for (int edge = 0; edge < 4 && n > 0; ++edge) {
        // Signed distance inside the edge: positive or zero is inside.
        auto distance = [&](const Vec2& p) {
            switch (edge) {
                case 0:
                    return p.x - x0;
                case 1:
                    return x1 - p.x;
                case 2:
                    return p.y - y0;
                default:
                    return y1 - p.y;
            }
        };
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Vec2& p = in[i];
            const Vec2& q = in[(i + 1) % n];
            const float dp = distance(p), dq = distance(q);
            if (dp >= 0.f) out[m++] = p;
            // An edge that crosses the border adds the crossing point. Distances 2 and -2 put it
            // halfway: 2 / (2 + 2) = 0.5. The divisor cannot be 0, since one distance is negative
            // and the other is not.
            if ((dp >= 0.f) != (dq >= 0.f)) out[m++] = p + (q - p) * (dp / (dp - dq));
        }
        n = m;
        std::swap(in, out);
    }
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
        const Vec2& p = in[i];
        const Vec2& q = in[(i + 1) % n];
        // Shoelace sum, which gives twice the area, negative for clockwise corners; hence the
        // absolute value and the half below. With no corners left the result is 0.
        area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return std::fabs(area) * 0.5;
}

}  // namespace

// Adds the triangle's visible area to `_drawnPixels`. Takes corners after the model view.
// Triangles that overlap are each counted in full, so the total measures the fill work and can
// exceed the size of the screen.
void Renderer::addFill(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Mat4& projection = getProjection();
    // The visible box is the viewport, cut by the current scissor where there is one.
    int x0 = _viewport[0], y0 = _viewport[1], x1 = _viewport[0] + _viewport[2], y1 = _viewport[1] + _viewport[3];
    if (!_scissorStack.empty()) {
        const Scissor& s = _scissorStack.back();
        x0 = std::max(x0, s.x);
        y0 = std::max(y0, s.y);
        x1 = std::min(x1, s.x + s.w);
        y1 = std::min(y1, s.y + s.h);
    }
    if (x1 <= x0 || y1 <= y0) return;
    // Corners in framebuffer pixels (the projections are orthographic: w stays 1).
    Vec2 corners[3];
    const Vec3* points[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const Vec3 ndc = projection.transformPoint(*points[i]);
        // Maps -1..1 to the viewport: with x at 0 and a width of 800, an ndc.x of 0 lands at pixel
        // 400. The whole viewport is used here, not the cut box, as the scissor does not move the
        // picture.
        corners[i] = Vec2(static_cast<float>(_viewport[0]) + (ndc.x + 1.f) * 0.5f * static_cast<float>(_viewport[2]),
                          static_cast<float>(_viewport[1]) + (ndc.y + 1.f) * 0.5f * static_cast<float>(_viewport[3]));
    }
    _drawnPixels += clippedTriangleArea(corners, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                                        static_cast<float>(y1));
}

// Tries to draw two quads at once with a program that samples both textures, so the shared area is
// filled once instead of twice. Until all checks have passed it touches neither the batch nor the
// GL state, so after false the caller can append the first quad as usual.
bool Renderer::drawLayered(const QuadCommand& under, const QuadCommand& over) {
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* plain = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    // The backdrop must replace what is under it and the overlay must be premultiplied, since the
    // one pass below is written without blending and could not mix in the framebuffer's old
    // content.
    if (under.getQuadCount() != 1 || over.getQuadCount() != 1 || !plain || under.getProgram() != plain ||
        over.getProgram() != plain || !(under.getBlendFunc() == BlendFunc::DISABLE) ||
        !(over.getBlendFunc() == BlendFunc::ALPHA_PREMULTIPLIED))
        return false;
    const V3F_C4B_T2F* a = &under.getQuads()[0].tl;
    const V3F_C4B_T2F* b = &over.getQuads()[0].tl;
    bool white = true;
    // With all eight corner colours white the program without vertex colours will do; otherwise,
    // or when it is missing, the coloured one is taken.
    for (int k = 0; k < 4; ++k) white = white && a[k].colors == Color4B::WHITE && b[k].colors == Color4B::WHITE;
    GLProgram* layered = white ? programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_LAYERED) : nullptr;
    if (!layered) layered = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_LAYERED);
    if (!layered) return false;
    Vec3 pa[4], pb[4];
    for (int k = 0; k < 4; ++k) {
        // Compared after the transform, because the two quads may reach the same place through
        // different model views.
        pa[k] = under.getModelView().transformPoint(a[k].vertices);
        pb[k] = over.getModelView().transformPoint(b[k].vertices);
    }
    // Each corner of the backdrop must be a corner of the overlay (which may be flipped or turned).
    int match[4];
    for (int k = 0; k < 4; ++k) {
        match[k] = -1;
        for (int j = 0; j < 4 && match[k] < 0; ++j) {
            // Grows with the coordinates, as float rounding does: 0.0001 at the origin, about 0.15
            // at (1000, 500). Depth is not compared.
            const float tolerance = 1e-4f * (1.f + std::fabs(pa[k].x) + std::fabs(pa[k].y));
            // For an overlay mirrored left to right, the backdrop's top left meets the overlay's
            // top right, so match[0] is 2.
            if (std::fabs(pa[k].x - pb[j].x) <= tolerance && std::fabs(pa[k].y - pb[j].y) <= tolerance) match[k] = j;
        }
        if (match[k] < 0) return false;
    }
    // Earlier quads lie beneath this pair and have to be drawn first.
    flush();
    // Needed besides flush(), which leaves `_lastMesh` alone when the batch is empty, while this
    // draw changes program, textures and blend.
    _lastMesh = nullptr;
    struct LayeredVertex {
        Vec3 position;
        Color4B color;
        float u, v;
        Color4B color1;
        float u1, v1;
    } vertices[4];
    for (int k = 0; k < 4; ++k) {
        // The overlay's colour and texture coordinates come from its matching corner, so a flipped
        // or turned overlay keeps its orientation on the backdrop's positions.
        const V3F_C4B_T2F& top = b[match[k]];
        vertices[k] = {pa[k], a[k].colors, a[k].u, a[k].v, top.colors, top.u, top.v};
    }
    layered->use();
    // The positions already include their model views, so only the projection is left to apply.
    layered->setUniformsForBuiltins(getProjection(), Mat4::IDENTITY);
    glstate::blendFunc(BlendFunc::DISABLE);
    glstate::bindSecondTexture2D(over.getTextureId());
    glstate::bindTexture2D(under.getTextureId());
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
    glstate::enableVertexAttribs(glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    // These two arrays are not part of the usual attribute set. They are switched off again after
    // the draw, or later draws would run with arrays pointing at this vertex layout.
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR_1);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD_1);
    constexpr GLsizei stride = sizeof(LayeredVertex);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(LayeredVertex, position)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(LayeredVertex, color)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(LayeredVertex, u)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR_1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(LayeredVertex, color1)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD_1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(LayeredVertex, u1)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    // The first six entries of the shared index buffer describe one quad with its corners in the
    // order tl, bl, tr, br, as `vertices` has them.
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    glDisableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR_1);
    glDisableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD_1);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    addDrawnBatches(1);
    addDrawnVertices(4);
    if (_measureFill) {
        addFill(pa[0], pa[1], pa[2]);
        addFill(pa[2], pa[1], pa[3]);
    }
    return true;
}

// Moves the corners into the space of the projection here, which is what lets quads with different
// model views share one draw call. The caller has already flushed a batch of another material.
void Renderer::appendQuads(const QuadCommand& command) {
    const Mat4& mv = command.getModelView();
    for (size_t q = 0; q < command.getQuadCount(); ++q) {
        // A full batch holds 16384 * 4 = 65536 vertices, all that the 16-bit index buffer reaches;
        // longer commands continue in a new batch.
        if (_batchVertices.size() >= kMaxBatchQuads * 4) flush();
        // Set inside the loop because the flush above clears it, and without a material the next
        // flush would throw the vertices away.
        _batchMaterial = &command;
        const V3F_C4B_T2F* corners = &command.getQuads()[q].tl;
        for (int i = 0; i < 4; ++i) {
            V3F_C4B_T2F v = corners[i];
            v.vertices = mv.transformPoint(v.vertices);
            _batchVertices.push_back(v);
        }
    }
    if (command.getQuadCount() > 0) _batchMaterial = &command;
}

// Draws the gathered quads in one call and empties the batch. Called before anything that draws by
// itself or changes state the quads depend on. With nothing gathered it makes no GL call, so extra
// calls cost little.
void Renderer::flush() {
    if (_batchVertices.empty() || !_batchMaterial) {
        _batchVertices.clear();
        _batchMaterial = nullptr;
        return;
    }
    const QuadCommand& material = *_batchMaterial;
    _lastMesh = nullptr;  // the quads change program, texture and blend
    GLProgram* program = material.getProgram();
    const GLProgramCache* programs = GLProgramCache::getInstance();
    // White corners leave the texture's colour unchanged, so the program that skips vertex colours
    // gives the same picture. One corner of another colour keeps the whole batch on the original
    // program, as does a missing replacement.
    if (program && program == programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR) &&
        std::all_of(_batchVertices.begin(), _batchVertices.end(),
                    [](const V3F_C4B_T2F& v) { return v.colors == Color4B::WHITE; })) {
        if (GLProgram* plain = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE)) program = plain;
    }
    if (program) {
        program->use();
        // appendQuads() has applied the model views; passing one again would move the quads twice.
        program->setUniformsForBuiltins(getProjection(), Mat4::IDENTITY);
    }
    glstate::bindTexture2D(material.getTextureId());
    glstate::blendFunc(material.getBlendFunc());
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Replaces the buffer's contents for each batch. drawLayered() uses the same buffer, so
    // nothing may count on its data after the draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_batchVertices.size() * sizeof(V3F_C4B_T2F)),
                 _batchVertices.data(), GL_STREAM_DRAW);
    glstate::enableVertexAttribs(glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(V3F_C4B_T2F, u)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    auto quadCount = static_cast<GLsizei>(_batchVertices.size() / 4);
    if (_measureFill) {
        for (size_t q = 0; q + 3 < _batchVertices.size(); q += 4) {
            const V3F_C4B_T2F* c = &_batchVertices[q];  // tl, bl, tr, br
            // The same two triangles the index buffer draws, already transformed as addFill()
            // expects.
            addFill(c[0].vertices, c[1].vertices, c[2].vertices);
            addFill(c[2].vertices, c[1].vertices, c[3].vertices);
        }
    }
    glDrawElements(GL_TRIANGLES, quadCount * 6, GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    addDrawnBatches(1);
    addDrawnVertices(static_cast<unsigned>(_batchVertices.size()));
    _batchVertices.clear();
    // Dropped along with the vertices, so the pointer does not outlast the command and the next
    // quad starts a batch of any material.
    _batchMaterial = nullptr;
}

}  // namespace engine
