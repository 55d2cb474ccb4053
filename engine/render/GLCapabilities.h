#pragma once
// What the GPU can do, read from the real GL context once it exists.

#include <string_view>

namespace engine {

class GLCapabilities {
public:
    static bool supportsPVRTC();
    static bool supportsS3TC();
    // Vertex array objects, with their entry points loaded.
    static bool supportsShareableVAO();
    static int getMaxTextureSize();
    // True when GL is a software rasteriser (Mesa's llvmpipe, softpipe, swrast): it advertises the
    // compressed formats but decodes every compressed texel it samples on the CPU, every frame.
    static bool isSoftwareRenderer();
    // The rule of isSoftwareRenderer for a GL_RENDERER string.
    static bool isSoftwareRendererName(std::string_view renderer);

    // Reads the extension string and limits of the current context.
    static void initFromContext();
    // Tests pretend to run on another GPU; the override stays until cleared.
    static void setOverride(bool pvrtc, bool s3tc, bool vao, int maxTextureSize, bool softwareRenderer = false);
    static void clearOverride();
};

}  // namespace engine
