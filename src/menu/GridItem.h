#pragma once
// One card of a paged item grid (a stage, a level, a cosmetic item). The grid selects a card on a tap
// only while the card's own touch-enabled switch (the layer's) is on; the card decides what selecting
// means. Cards are drawn centred on their position: the grid's hit test is a box of the card's content
// size centred there.

#include "engine/scene/Layer.h"

class GridItem : public engine::Layer {
public:
    virtual void select() = 0;
    // The grid calls this only on a card it selected before.
    virtual void unselect() = 0;
};
