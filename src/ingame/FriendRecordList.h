#pragma once
// The records list of the in-level menu's records panel: a clipped 300 × 480 window that shows a
// spinning loading icon, then either the list (the player's own best run, and the refresh item) or a
// message with a refresh button. Friends' records reach it from the online client; without one (or
// without a sign-in) it lists the own record only, or says that there are no records.
//
// Coordinates are those of the panel the list is added to: the window is the rectangle
// (80, 130, 300, 480).

#include <string>

#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"

class OnlinePlay;
class RecordListHost;

namespace engine {
class ClippingRectangleNode;
class Label;
class ListView;
class Sprite;
}  // namespace engine

class SpriteButton;

class FriendRecordList : public engine::Node {
public:
    static constexpr const char* LOADING_ICON_NAME = "loadingIcon";
    static constexpr const char* BACKGROUND_NAME = "bg";
    static inline const engine::Vec2 ORIGIN{80.f, 130.f};
    static inline const engine::Size SIZE{300.f, 480.f};

    // `host` (not owned) must outlive the list; `online` (not owned) may be null (offline).
    static FriendRecordList* create(RecordListHost* host, OnlinePlay* online);
    using engine::Node::init;
    virtual bool init(RecordListHost* host, OnlinePlay* online);

    // Asks for the records of the host's level: from the record server while signed in; otherwise the
    // player's own stored run (showOwnRecord), or the no-records message when there is none.
    void requestRecords();
    // The list with the own best run and the refresh item (what an empty answer of the server shows);
    // the no-records message when the level has no stored time.
    void showOwnRecord();
    // The request failed: the failed-connection message and the refresh button.
    void responseFailed();
    // No records: the no-records message and the refresh button.
    void noRecordsFound();

    // Touch handlers (touch ended only): the refresh button of a message, and the one of the list.
    void refreshPressed(engine::Ref* sender, engine::Widget::TouchEventType event);
    void listRefreshPressed(engine::Ref* sender, engine::Widget::TouchEventType event);

    // --- state, for the menu and tests ------------------------------------------------------------
    engine::Sprite* getLoadingIcon() const { return _loadingIcon; }
    // The message shown now, or null.
    engine::Label* getMessage() const;
    SpriteButton* getRefreshButton() const { return _refreshButton; }
    engine::ListView* getListView() const { return _listView; }

private:
    void showMessage(const std::string& key, bool failedConnection);
    void removeMessages();
    void removeListView();

    RecordListHost* _host = nullptr;                 // not owned
    OnlinePlay* _online = nullptr;                   // not owned
    engine::ClippingRectangleNode* _clip = nullptr;  // child
    engine::Sprite* _loadingIcon = nullptr;          // child of the clip node
    engine::Label* _connectionMessage = nullptr;     // child of the clip node, or null
    engine::Label* _noRecordsMessage = nullptr;      // child of the clip node, or null
    SpriteButton* _refreshButton = nullptr;          // child of the clip node, or null
    engine::ListView* _listView = nullptr;           // child of the clip node, or null
};
