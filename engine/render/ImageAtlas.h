#pragma once
// Packs decoded images into shared textures at run time, so that sprites showing different small
// pictures draw from one texture and batch into one draw call. Each image keeps a border of its own
// edge pixels repeated around it, so that linear filtering at its edges samples what a texture of its
// own would give under clamp-to-edge, and never a neighbour.

#include <vector>

namespace engine {

class Image;
class SpriteFrame;

class ImageAtlas {
public:
    // Border repeated around every image, in pixels.
    static constexpr int BORDER = 1;

    // One frame per image, in the order given, each showing that image's pixels. The images are taken
    // as the engine draws them (premultiplied RGBA); they are copied, not kept. Images are packed into
    // as few square power-of-two textures of at most `maxSize` pixels as it takes (0: the GPU's
    // largest); a frame is null where its image is empty or does not fit a texture of that size, so
    // the caller can give it a texture of its own. The frames are autoreleased and hold their textures.
    static std::vector<SpriteFrame*> pack(const std::vector<const Image*>& images, int maxSize = 0);
};

}  // namespace engine
