#pragma once
// What the platform services do when the application changes state. The application calls these
// from its background, foreground and quit notices.

namespace engine::lifecycle {

// Saves the key-value store: a phone may end a background application without notice.
void didEnterBackground();
void willEnterForeground();
// Saves the key-value store and releases it, then shuts the HTTP client down (bounded wait; pending
// callbacks are dropped). Call once, after the last frame.
void willQuit();

}  // namespace engine::lifecycle
