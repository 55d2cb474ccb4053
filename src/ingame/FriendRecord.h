#pragma once
// One friend's row in the records list: the profile picture (a placeholder with a spinner until it has
// been downloaded), the service's logo, the name and the time, on a paper card with a border in the
// stage colour (gold for the fastest, the first of the server's list). Tapping it fetches that run's
// ghost for the next attempt. A 300 × 100 widget, anchored at its centre.

#include <string>

#include "engine/ui/Widget.h"

class RecordListHost;

namespace engine {
class Button;
class Sprite;
}  // namespace engine

class FriendRecord : public engine::Widget {
public:
    static constexpr const char* BACKGROUND_NAME = "background";
    static inline const engine::Size ROW_SIZE{300.f, 100.f};
    static constexpr size_t NAME_BYTES = 24;  // longer names are cut (at a character) and get "..."
    static inline const engine::Vec2 PICTURE_POSITION{36.f, 63.f};
    static constexpr float PICTURE_SIZE = 60.f;

    // One row of the server's answer; `first` for the answer's first element only, `own` when the
    // server marks the record as the player's own. `host` (not owned) must outlive the row.
    static FriendRecord* create(RecordListHost* host, const std::string& recordId, const std::string& service,
                                const std::string& name, const std::string& pictureUrl, const std::string& world,
                                const std::string& stage, const std::string& level, const std::string& levelTime,
                                bool first, bool own);
    using engine::Widget::init;
    virtual bool init(RecordListHost* host, const std::string& recordId, const std::string& service,
                      const std::string& name, const std::string& pictureUrl, const std::string& world,
                      const std::string& stage, const std::string& level, const std::string& levelTime, bool first,
                      bool own);

    // Touch handler of the row: on touch ended this row's ghost is fetched.
    void getRecord(engine::Ref* sender, engine::Widget::TouchEventType event);

    // The downloaded profile picture, drawn at 60 × 60 over the placeholder. A picture without pixels
    // (null, or of no size) is refused and the placeholder stays.
    void setPicture(engine::Sprite* sprite);
    // The picture shown, or null while the placeholder stands.
    engine::Sprite* getPicture() const { return _picture; }
    engine::Sprite* getPlaceholder() const { return _placeholder; }
    engine::Sprite* getLoadingIcon() const { return _loadingIcon; }
    engine::Button* getBackground() const { return _background; }

    const std::string& getRecordId() const { return _recordId; }
    const std::string& getService() const { return _service; }
    const std::string& getName() const { return _name; }
    const std::string& getPictureUrl() const { return _pictureUrl; }
    const std::string& getWorld() const { return _world; }
    const std::string& getStage() const { return _stage; }
    const std::string& getLevel() const { return _level; }
    const std::string& getLevelTime() const { return _levelTime; }
    const std::string& getGhost() const { return _ghost; }
    bool isFirst() const { return _first; }
    bool isOwn() const { return _own; }
    // The fetched record's time and ghost document (the answer of the record request).
    void setLevelTime(const std::string& levelTime) { _levelTime = levelTime; }
    void setGhost(const std::string& ghost) { _ghost = ghost; }

private:
    std::string _recordId;
    std::string _service;
    std::string _name;
    std::string _pictureUrl;
    std::string _world;
    std::string _stage;
    std::string _level;
    std::string _levelTime;
    std::string _ghost;  // empty until the record has been fetched
    bool _first = false;
    bool _own = false;
    engine::Button* _background = nullptr;   // children of the row
    engine::Sprite* _loadingIcon = nullptr;  // turns until the picture is there
    engine::Sprite* _placeholder = nullptr;
    engine::Sprite* _picture = nullptr;
    RecordListHost* _host = nullptr;  // not owned
};
