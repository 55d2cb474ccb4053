#pragma once
// One card of a paged item grid (a stage, a level, a cosmetic item). The grid selects a card on a tap
// only while the card's own touch-enabled switch (the layer's) is on; the card decides what selecting
// means. Cards are drawn centred on their position: the grid's hit test is a box of the card's content
// size centred there.

#include "engine/scene/Layer.h"

class GridItem : public engine::Layer {
public:
    // Global z-orders of a card's parts by what they are drawn from. The grid draws its cards in a
    // render queue of their own, so these order the parts of all cards together (cards never overlap)
    // and each kind goes to the GPU in one batch.
    static constexpr float Z_PAPER = 1.f;
    static constexpr float Z_SHEET = 2.f;
    static constexpr float Z_IMAGE = 3.f;  // pictures of their own files
    static constexpr float Z_TEXT = 4.f;   // one step further for each text size

    virtual void select() = 0;
    // The grid calls this only on a card it selected before.
    virtual void unselect() = 0;
};
