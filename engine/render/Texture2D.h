#pragma once
// A GL texture with its pixel size. Content size equals the pixel size (one design unit per pixel).

#include <cstdint>
#include <string>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace engine {

class Image;

class Texture2D : public Ref {
public:
    enum class PixelFormat { RGBA8888, RGB565, RGB888, A8, DXT1, DXT3, DXT5, PVRTC4, PVRTC2 };

    struct TexParams {
        uint32_t minFilter;
        uint32_t magFilter;
        uint32_t wrapS;
        uint32_t wrapT;
    };
    // GL enum values, so callers need no GL header.
    static constexpr uint32_t LINEAR = 0x2601;
    static constexpr uint32_t NEAREST = 0x2600;
    static constexpr uint32_t REPEAT = 0x2901;
    static constexpr uint32_t CLAMP_TO_EDGE = 0x812F;

    // `data` is tightly packed rows from the top; the texture keeps no copy.
    static Texture2D* createWithData(const void* data, size_t size, PixelFormat format, int width, int height);
    static Texture2D* createWithImage(const Image& image, bool premultiplied);
    static Texture2D* createWithCompressedLevels(const uint8_t* const* levels, const size_t* sizes, int levelCount,
                                                 PixelFormat format, int width, int height, bool premultiplied);
    // An empty texture for render targets.
    static Texture2D* createEmpty(PixelFormat format, int width, int height);
    bool initWithData(const void* data, size_t size, PixelFormat format, int width, int height);
    // Compressed data: one block of bytes per mip level.
    bool initWithCompressedLevels(const uint8_t* const* levels, const size_t* sizes, int levelCount, PixelFormat format,
                                  int width, int height, bool premultiplied);
    ~Texture2D() override;

    uint32_t getName() const { return _name; }
    // The colour of every texel of the texture named `name` (a GL name) when they are all alike: an
    // RGBA texture made from data whose texels are one colour (a solid swatch), as stored (premultiplied
    // when the texture is). Sampling it gives that colour wherever and however it is sampled.
    static bool uniformColorOf(uint32_t name, Color4B& color);
    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }
    Size getContentSize() const { return Size(static_cast<float>(_width), static_cast<float>(_height)); }
    PixelFormat getPixelFormat() const { return _format; }
    bool hasPremultipliedAlpha() const { return _premultiplied; }
    void setPremultipliedAlpha(bool premultiplied) { _premultiplied = premultiplied; }

    void setTexParameters(const TexParams& params);
    void setAntiAliasTexParameters();  // linear filters
    void setAliasTexParameters();      // nearest filters
    const TexParams& getTexParameters() const { return _params; }

    // What the texture cache reports about this texture (name, size, memory).
    std::string getDescription() const;
    size_t getMemoryBytes() const;

    // The path it was loaded from (empty for generated textures).
    const std::string& getPath() const { return _path; }
    void setPath(const std::string& path) { _path = path; }

private:
    Texture2D() = default;
    uint32_t _name = 0;
    int _width = 0;
    int _height = 0;
    PixelFormat _format = PixelFormat::RGBA8888;
    bool _premultiplied = false;
    TexParams _params{LINEAR, LINEAR, CLAMP_TO_EDGE, CLAMP_TO_EDGE};
    std::string _path;
};

}  // namespace engine
