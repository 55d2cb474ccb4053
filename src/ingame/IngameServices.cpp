/*
 * Answers a sign-in request and a finished run with one log line each; the menu, the ghost and the
 * best flag are ignored, and nothing is kept for a later upload.
 */
#include "ingame/IngameServices.h"

#include "engine/base/Log.h"

void OfflinePlay::signIn(IngameMenu& /*menu*/, const std::string& service) {
    engine::log("Signing in with %s is not available in this version", service.c_str());
}

void OfflinePlay::updateRecord(const std::string& world, const std::string& stage, const std::string& level,
                               float levelTime, const std::string& /*ghost*/, bool /*best*/) {
    engine::log("No record server: %s_%s_%s in %.2f s not sent", world.c_str(), stage.c_str(), level.c_str(),
                static_cast<double>(levelTime));
}
