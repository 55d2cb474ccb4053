#pragma once
// A platform message box. In a window it is SDL's (modal); headless, or before a window exists, it is
// written to the log. Every box shown is also kept in a list that tests read.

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

}  // namespace engine
