/*
 * Marks physics bodies by storing the address of a constant in their user data.
 */
#include "level/BodyKind.h"

#include <box2d/box2d.h>

namespace {
// Indexed by the kind's value.
constexpr int32_t kBodyKinds[] = {BODY_KIND_PLAYER, BODY_KIND_WALL, BODY_KIND_FINISH};
}  // namespace

// The index is unchecked: a new kind needs its entry at the position of its value.
const int32_t* bodyKindAddress(BodyKind kind) { return &kBodyKinds[kind]; }

void setBodyKind(b2Body* body, BodyKind kind) {
    body->GetUserData().pointer = reinterpret_cast<uintptr_t>(bodyKindAddress(kind));
}

int32_t getBodyKind(const b2Body* body) {
    if (!body) return -1;
    auto pointer = const_cast<b2Body*>(body)->GetUserData().pointer;
    return pointer ? *reinterpret_cast<const int32_t*>(pointer) : -1;
}
