#pragma once
// Queues the commands of a visit and executes them: stable sort by global z-order per queue, quads
// batched into one draw call while texture, program and blend stay the same, meshes one draw call
// each (neighbours with the same texture, program, blend and model view share one set-up), custom and
// group commands at their turn. Counts draw calls and vertices of every frame.

#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/RenderCommand.h"

namespace engine {

class Texture2D;

class Renderer {
public:
    Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer();

    // Creates the GL buffers; needs a current context.
    void initGLView();
    bool hasGL() const { return _glReady; }

    // --- queuing (during the visit) ----------------------------------------------------------
    void addCommand(RenderCommand* command);
    void addCommand(RenderCommand* command, int queueId);
    // Commands added between push and pop go to `queueId` (a group command's queue).
    void pushGroup(int queueId);
    void popGroup();
    int createRenderQueue();
    size_t queuedCommandCount() const;
    // A checksum of what is queued: every command's kind, global z and blend, the quads' vertices
    // (positions after the model view, colours, texture coordinates) and the meshes' model views and
    // sizes, in queue order. GL object names are left out, so equal frames of two runs give equal sums.
    uint64_t queuedChecksum() const;

    // Culling: the rectangle in world units that the current target shows (design area for the screen,
    // the pixel area for a render target).
    void pushVisitArea(const Rect& area);
    void popVisitArea();
    // The current visit area; false when none is set (everything counts as visible).
    bool getVisitArea(Rect& out) const;
    // True when the content rectangle (0, 0, size) under `transform` overlaps the current visit area.
    bool checkVisibility(const Mat4& transform, const Size& size) const;

    // --- execution ---------------------------------------------------------------------------
    // Executes everything queued so far (the frame's pass, or "now" for a render target) and clears.
    void render();
    // Drops everything queued without drawing.
    void clean();

    // Projection used by the commands while they execute; render targets push their own.
    void setProjection(const Mat4& projection) { _projectionStack.back() = projection; }
    void pushProjection(const Mat4& projection) { _projectionStack.push_back(projection); }
    void popProjection();
    const Mat4& getProjection() const { return _projectionStack.back(); }

    // Scissor rectangles in framebuffer pixels; a pushed one is intersected with the current one.
    void pushScissor(int x, int y, int width, int height);
    void popScissor();
    // The viewport of the framebuffer being drawn into (x, y, width, height in pixels).
    void setViewport(int x, int y, int width, int height);
    void getViewport(int out[4]) const;

    // Starts a frame on the screen: binds the screen's framebuffer, switches the scissor off, sets the
    // viewport to the whole frame (pixels) and clears it to `color`.
    void clearScreen(int frameWidth, int frameHeight, const Color4F& color);
    // Waits until GL has drawn everything submitted (benchmarks time whole frames with it).
    void finish() const;
    // The GL objects bound right now (tests check that drawing leaves none bound).
    struct Bindings {
        unsigned vertexArray = 0;
        unsigned arrayBuffer = 0;
        unsigned elementArrayBuffer = 0;
    };
    Bindings getBindings() const;

    // --- statistics --------------------------------------------------------------------------
    void addDrawnBatches(unsigned n) { _drawnBatches += n; }
    void addDrawnVertices(unsigned n) { _drawnVertices += n; }
    // Counts since the last resetStats (the director resets them at the start of every frame).
    unsigned getDrawnBatches() const { return _drawnBatches; }
    unsigned getDrawnVertices() const { return _drawnVertices; }
    void resetStats() {
        _drawnBatches = _drawnVertices = 0;
        _drawnPixels = 0.0;
    }
    // Fill: with measuring on, the pixels that the frame's triangles cover, summed over every draw
    // (overdraw counts each time), clipped to the viewport and the scissor; benchmarks divide it by the
    // screen's pixels. Off by default (it costs a little per vertex).
    void setMeasureFill(bool measure) { _measureFill = measure; }
    double getDrawnPixels() const { return _drawnPixels; }

    // A 1 × 1 opaque white texture (colour layers draw with it, so they batch with sprites).
    Texture2D* getWhiteTexture();

private:
    void processQueue(int queueId, int depth);
    void appendQuads(const QuadCommand& command);
    void drawMesh(const MeshCommand& command);
    void flush();
    // An opaque quad with a premultiplied quad over exactly its corners (a backdrop and its overlay)
    // drawn in one pass with the layered program; false (nothing drawn) when `over` does not fit.
    bool drawLayered(const QuadCommand& under, const QuadCommand& over);
    // Adds the pixels of the triangle (a, b, c), in world units under the current projection.
    void addFill(const Vec3& a, const Vec3& b, const Vec3& c);

    std::vector<std::vector<RenderCommand*>> _queues;
    std::vector<int> _groupStack;
    std::vector<int> _freeQueues;
    std::vector<Rect> _visitAreas;
    std::vector<Mat4> _projectionStack;
    struct Scissor {
        int x, y, w, h;
    };
    std::vector<Scissor> _scissorStack;
    int _viewport[4] = {0, 0, 1, 1};

    std::vector<V3F_C4B_T2F> _batchVertices;
    const QuadCommand* _batchMaterial = nullptr;
    const MeshCommand* _lastMesh = nullptr;  // the mesh drawn last, while its set-up still holds
    unsigned _vbo = 0;
    unsigned _ibo = 0;
    bool _glReady = false;
    unsigned _drawnBatches = 0;
    unsigned _drawnVertices = 0;
    bool _measureFill = false;
    double _drawnPixels = 0.0;
    Texture2D* _whiteTexture = nullptr;  // retained
    bool _rendering = false;
};

}  // namespace engine
