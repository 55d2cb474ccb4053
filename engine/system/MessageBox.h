#pragma once
// A message box for the player. Every box is written to the log and kept in a list that tests read; in
// a window it is also shown by the window's presenter (a modal box), never in a headless run or before
// a window exists.

#include <functional>
#include <string>
#include <vector>

namespace engine {

struct ShownMessageBox {
    std::string title;
    std::string text;
};

void showMessageBox(const std::string& title, const std::string& text);
const std::vector<ShownMessageBox>& shownMessageBoxes();
void clearShownMessageBoxes();
// Headless runs never open a real box.
void setMessageBoxesHeadless(bool headless);
// How a box is shown in a window; the window installs its own when it opens (null: log only).
void setMessageBoxPresenter(std::function<void(const std::string& title, const std::string& text)> presenter);

}  // namespace engine
