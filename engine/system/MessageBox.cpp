/*
 * Records and logs each message, then passes it to an installed presenter unless the run is
 * headless.
 */
#include "engine/system/MessageBox.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
std::vector<ShownMessageBox> g_shown;
// Starts true, so a presenter is not called until setMessageBoxesHeadless(false) has run, even if
// one is already installed.
bool g_headless = true;
std::function<void(const std::string&, const std::string&)> g_presenter;
}  // namespace

void showMessageBox(const std::string& title, const std::string& text) {
    g_shown.push_back({title, text});
    log("MessageBox: %s: %s", title.c_str(), text.c_str());
    if (!g_headless && g_presenter) g_presenter(title, text);
}

const std::vector<ShownMessageBox>& shownMessageBoxes() { return g_shown; }

void clearShownMessageBoxes() { g_shown.clear(); }

void setMessageBoxesHeadless(bool headless) { g_headless = headless; }

void setMessageBoxPresenter(std::function<void(const std::string&, const std::string&)> presenter) {
    g_presenter = std::move(presenter);
}

}  // namespace engine
