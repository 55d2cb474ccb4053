#pragma once
// What the GPU can do, read from the real GL context once it exists.

namespace engine {

class GLCapabilities {
public:
    static bool supportsPVRTC();
    static bool supportsS3TC();
    // Vertex array objects, with their entry points loaded.
    static bool supportsShareableVAO();
    static int getMaxTextureSize();

    // Reads the extension string and limits of the current context.
    static void initFromContext();
    // Tests pretend to run on another GPU; the override stays until cleared.
    static void setOverride(bool pvrtc, bool s3tc, bool vao, int maxTextureSize);
    static void clearOverride();
};

}  // namespace engine
