#pragma once
// The row of the player's own best run in the records list: the own-record label and the best time on
// a paper card with a border in the stage colour. Tapping it races that run as the ghost.
// A 300 × 100 widget, anchored at its centre.

#include <string>

#include "engine/ui/Widget.h"

class RecordListHost;

namespace engine {
class Button;
}

class OwnRecord : public engine::Widget {
public:
    static constexpr const char* BACKGROUND_NAME = "background";
    static inline const engine::Size ROW_SIZE{300.f, 100.f};

    // `host` (not owned) must outlive the row.
    static OwnRecord* create(RecordListHost* host, int world, int stage, int level);
    using engine::Widget::init;
    virtual bool init(RecordListHost* host, int world, int stage, int level);

    // Touch handler of the row: on touch ended the stored run becomes the ghost.
    void getRecord(engine::Ref* sender, engine::Widget::TouchEventType event);

    // The stored best time as the standard float-to-text conversion writes it ("12.345000").
    const std::string& getOwnTimeText() const { return _ownTime; }
    engine::Button* getBackground() const { return _background; }

private:
    int _world = 0;
    int _stage = 0;
    int _level = 0;
    std::string _ownTime;
    engine::Button* _background = nullptr;  // child: the row's touch area
    RecordListHost* _host = nullptr;        // not owned
};
