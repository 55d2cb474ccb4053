/*
 * Turns what GhostSplit measures into signed, coloured text. Each race() call passes the run's
 * time and the player's position to _split, keeps the returned seconds and updates the label from
 * them. setGhost has to supply samples first, since race returns at once while the split is empty.
 * init and removeGhost hide the node and race shows it; restart resets the match without hiding
 * anything.
 */
#include "game/GhostSplitLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/text/Label.h"

const engine::Color3B GhostSplitLabel::BEHIND(214, 45, 45);
const engine::Color3B GhostSplitLabel::AHEAD(30, 150, 60);
const engine::Color3B GhostSplitLabel::EVEN(110, 110, 110);

GhostSplitLabel* GhostSplitLabel::create(const std::string& fontFile) {
    auto* label = new GhostSplitLabel();
    if (label->init(fontFile)) return static_cast<GhostSplitLabel*>(label->autorelease());
    delete label;
    return nullptr;
}

bool GhostSplitLabel::init(const std::string& fontFile) {
    if (!engine::Node::init()) return false;
    _label = engine::Label::createWithTTF(format(0.f), fontFile, FONT_SIZE);
    if (!_label) return false;
    addChild(_label);
    setContentSize(_label->getContentSize());
    setVisible(false);
    return true;
}

void GhostSplitLabel::setGhost(std::vector<GhostPosition> samples, float levelTime) {
    _split = GhostSplit(std::move(samples));
    _split.startAt(levelTime);
    _seconds = 0.f;
}

void GhostSplitLabel::removeGhost() {
    _split = GhostSplit();
    setVisible(false);
}

void GhostSplitLabel::restart() {
    _split.reset();
    _seconds = 0.f;
}

void GhostSplitLabel::race(float levelTime, const engine::Vec2& playerPosition) {
    if (_split.empty()) return;
    _seconds = _split.update(levelTime, playerPosition);
    const std::string text = format(_seconds);
    if (text != _label->getString()) _label->setString(text);
    // Rounded as in format, so that colour and text agree: 0.004 s gives 0 hundredths, grey beside
    // "+0.00".
    const long hundredths = std::lround(std::clamp(_seconds, -9999.f, 9999.f) * 100.f);
    _label->setColor(hundredths > 0 ? BEHIND : hundredths < 0 ? AHEAD : EVEN);
    setVisible(true);
}

std::string GhostSplitLabel::format(float seconds) {
    // Beyond a few hours nothing is worth showing digit for digit (and the rounding stays in range).
    seconds = std::isfinite(seconds) ? std::clamp(seconds, -9999.f, 9999.f) : 0.f;
    // -1.1 becomes 110 hundredths, printed as 1 and 10. The minus also needs a nonzero rounded
    // value, so -0.004 shows "+0.00".
    const long hundredths = std::lround(std::fabs(seconds) * 100.f);
    char text[40];
    // U+2212 MINUS SIGN: the same width as the plus, unlike a hyphen.
    std::snprintf(text, sizeof text, "%s%ld.%02ld", seconds < 0.f && hundredths > 0 ? "\xE2\x88\x92" : "+",
                  hundredths / 100, hundredths % 100);
    return text;
}
