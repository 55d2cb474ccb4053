/*
 * Answers what the GPU supports from one of two records: the values read from the context, or an
 * override that replaces them all while it is set. loadExtensions must run before initFromContext,
 * because vertex array support is recorded only when the entry points are already there. Until
 * initFromContext runs, the record says no compressed formats, no vertex arrays and a texture
 * limit of 2048.
 */
#include "engine/render/GLCapabilities.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/internal/GL.h"

namespace engine {

namespace gl {
PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;

// A loader may return a non-null pointer for a function the driver lacks, so initFromContext
// checks the extension string as well.
void loadExtensions(void* (*getProcAddress)(const char*)) {
    genVertexArrays = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(getProcAddress("glGenVertexArraysOES"));
    bindVertexArray = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(getProcAddress("glBindVertexArrayOES"));
    deleteVertexArrays = reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(getProcAddress("glDeleteVertexArraysOES"));
}
}  // namespace gl

namespace {
struct Caps {
    bool pvrtc = false, s3tc = false, vao = false;
    int maxTextureSize = 2048;
    bool softwareRenderer = false;
};
Caps g_real;
Caps g_override;
bool g_useOverride = false;
const Caps& caps() { return g_useOverride ? g_override : g_real; }
}  // namespace

bool GLCapabilities::supportsPVRTC() { return caps().pvrtc; }
bool GLCapabilities::supportsS3TC() { return caps().s3tc; }
bool GLCapabilities::supportsShareableVAO() {
    // An override can take the objects away, never make up entry points the context lacks.
    return caps().vao && gl::genVertexArrays && gl::bindVertexArray && gl::deleteVertexArrays;
}
int GLCapabilities::getMaxTextureSize() { return caps().maxTextureSize; }
bool GLCapabilities::isSoftwareRenderer() { return caps().softwareRenderer; }

bool GLCapabilities::isSoftwareRendererName(std::string_view renderer) {
    std::string lower(renderer);
    // Lowering the input lets "LLVMpipe" match; unsigned char keeps tolower defined for bytes
    // above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (lower.find(name) != std::string::npos) return true;
    }
    return false;
}

void GLCapabilities::initFromContext() {
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString gives null without a current context, which reads here as no extensions.
    std::string extensions = ext ? ext : "";
    // The added spaces let the first and last names match, while "GL_EXT_foo" is not found inside
    // "GL_EXT_foo_bar".
    auto has = [&](const char* name) {
        // Whole-word match in the space-separated list.
        std::string padded = " " + extensions + " ";
        return padded.find(std::string(" ") + name + " ") != std::string::npos;
    };
    g_real.pvrtc = has("GL_IMG_texture_compression_pvrtc");
    g_real.s3tc = has("GL_EXT_texture_compression_s3tc") || has("GL_EXT_texture_compression_dxt1");
    g_real.vao =
        has("GL_OES_vertex_array_object") && gl::genVertexArrays && gl::bindVertexArray && gl::deleteVertexArrays;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A query that fails leaves 0, which would forbid every texture, so the default applies.
    g_real.maxTextureSize = maxSize > 0 ? maxSize : 2048;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    g_real.softwareRenderer = isSoftwareRendererName(renderer ? renderer : "");
}

void GLCapabilities::setOverride(bool pvrtc, bool s3tc, bool vao, int maxTextureSize, bool softwareRenderer) {
    // g_real is untouched, so clearOverride brings back the context's values, including any read
    // in the meantime.
    g_override = Caps{pvrtc, s3tc, vao, maxTextureSize, softwareRenderer};
    g_useOverride = true;
}

void GLCapabilities::clearOverride() { g_useOverride = false; }

}  // namespace engine
