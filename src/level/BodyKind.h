#pragma once
// What a physics body is, for the contact handler: every body's user data points at one of these
// values. The values live as long as the process, so a body that outlives its node (a second track,
// the finish of an earlier game element) never points into freed memory.

#include <cstdint>

class b2Body;

enum BodyKind : int32_t {
    BODY_KIND_PLAYER = 0,
    BODY_KIND_WALL = 1,
    BODY_KIND_FINISH = 2,
};

// The address to store as a body's user data for `kind`.
const int32_t* bodyKindAddress(BodyKind kind);
// Points `body`'s user data at the value of `kind`.
void setBodyKind(b2Body* body, BodyKind kind);
// The kind `body`'s user data points at, or -1 when it points at nothing.
int32_t getBodyKind(const b2Body* body);
