#include "engine/platform/PlatformLifecycle.h"

#include "engine/platform/HttpClient.h"
#include "engine/platform/UserDefault.h"

namespace engine::lifecycle {

void didEnterBackground() { UserDefault::flushSharedInstance(); }

void willEnterForeground() {}

void willQuit() {
    UserDefault::destroyInstance();
    HttpClient::destroyInstance();
}

}  // namespace engine::lifecycle
