/*
 * Passes the application's state changes on to the key-value store and HTTP client singletons;
 * returning to the foreground needs nothing.
 */
#include "engine/platform/PlatformLifecycle.h"

#include "engine/network/HttpClient.h"
#include "engine/system/UserDefault.h"

namespace engine::lifecycle {

void didEnterBackground() { UserDefault::flushSharedInstance(); }

void willEnterForeground() {}

void willQuit() {
    UserDefault::destroyInstance();
    HttpClient::destroyInstance();
}

}  // namespace engine::lifecycle
