/*
 * Keeps each message in a list and the log, and opens an SDL box only when headless mode is off.
 */
#include "engine/platform/MessageBox.h"

#include <SDL.h>

#include "engine/base/Log.h"

namespace engine {

namespace {
std::vector<ShownMessageBox> g_shown;
// Starts true, so no box opens until setMessageBoxesHeadless(false) is called.
bool g_headless = true;
}  // namespace

void showMessageBox(const std::string& title, const std::string& text) {
    g_shown.push_back({title, text});
    log("MessageBox: %s: %s", title.c_str(), text.c_str());
    if (!g_headless) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(), nullptr);
}

const std::vector<ShownMessageBox>& shownMessageBoxes() { return g_shown; }

void clearShownMessageBoxes() { g_shown.clear(); }

void setMessageBoxesHeadless(bool headless) { g_headless = headless; }

}  // namespace engine
