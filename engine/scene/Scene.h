#pragma once

#include "engine/scene/Node.h"

namespace engine {

// The root of a node tree run by the director. Its content size is the design size.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
};

}  // namespace engine
