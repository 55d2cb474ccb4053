/*
 * Drives one panel through three states: a spinner while loading, a message with a refresh button,
 * and a scrollable list of rows. requestRecords enters the loading state, then either asks the
 * online service or settles at once from what is stored locally. After an online request the
 * spinner stays until setFriendRecords, responseFailed or noRecordsFound is called. Entering a
 * state first tears down the messages and list view of the one before. Pictures arrive separately
 * and are matched to their rows by record id.
 */
#include "ingame/FriendRecordList.h"

#include "app/AssetLoading.h"
#include "app/GameConfiguration.h"
#include "app/LanguageManager.h"
#include "app/SpriteFrames.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClippingRectangleNode.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "ghost/Record.h"
#include "ingame/FriendRecord.h"
#include "ingame/IngameLook.h"
#include "ingame/IngameServices.h"
#include "ingame/OwnRecord.h"
#include "ingame/RecordListHost.h"
#include "menu/SpriteButton.h"

namespace {

constexpr const char* LIST_BACKGROUND = "Textures/Tileable/listviewbg.png";
constexpr const char* LIST_REFRESH_KEY = "listRefresh";
const engine::Color3B BACKING_COLOR(236, 236, 212);
const engine::Vec2 CENTRE(230.f, 370.f);
const engine::Size MESSAGE_BOX(250.f, 100.f);

}  // namespace

FriendRecordList* FriendRecordList::create(RecordListHost* host, OnlinePlay* online) {
    return engine::createAutoreleased<FriendRecordList>(host, online);
}

bool FriendRecordList::init(RecordListHost* host, OnlinePlay* online) {
    // Only the host is required. `online` may be null and is tested before each use, which leaves
    // the panel with the local record.
    if (!engine::Node::init() || !host) return false;
    _host = host;
    _online = online;
    // The backing fills exactly the clipped window, so it needs no clipping: outside the clip node it
    // batches with the white border the menu draws around the list.
    engine::Sprite* background = engine::Sprite::createWithTexture(loadTextureSafe(ingame::WHITE_TEXTURE));
    background->setColor(BACKING_COLOR);
    background->setScale(SIZE.width, SIZE.height);
    background->setPosition(CENTRE);
    addChild(background, 0, BACKGROUND_NAME);
    _clip = engine::ClippingRectangleNode::create(engine::Rect(ORIGIN, SIZE));
    addChild(_clip, 1);

    _loadingIcon = engine::Sprite::createWithSpriteFrame(getSpriteFrameSafe("loadingicon.png"));
    _loadingIcon->setScale(0.8f);
    _loadingIcon->setColor(host->getStageColor());
    _loadingIcon->setPosition(CENTRE);
    _loadingIcon->runAction(ingame::spinForever());
    _clip->addChild(_loadingIcon, 1, LOADING_ICON_NAME);
    return true;
}

FriendRecordList::~FriendRecordList() = default;

// At most one of the two labels exists, since showMessage removes both before it creates one. Null
// while loading or while rows are shown.
engine::Label* FriendRecordList::getMessage() const {
    return _connectionMessage ? _connectionMessage : _noRecordsMessage;
}

void FriendRecordList::requestRecords() {
    showLoading();
    const GameConfiguration* configuration = GameConfiguration::get();
    const int world = _host->getWorld(), stage = _host->getStage(), level = _host->getLevelCode();
    // Asking online takes both a token and an available service; without either, the choice falls
    // to the local data.
    if (configuration->isTokenAvailable() && _online && _online->isAvailable()) {
        _online->getFriendRecords(std::to_string(world), std::to_string(stage), std::to_string(level));
    } else if (!configuration->getGhost(world, stage, level).empty()) {
        // A stored ghost leads to the own row, but showRecords still falls back to the message
        // when the stored time is below 0.01 s.
        showOwnRecord();
    } else {
        showMessage("record_list_no_records_found", false);
    }
}

// Clears the rows as well as the view, so a picture that arrives for an earlier request finds no
// row unless the new answer lists the same record id.
void FriendRecordList::showLoading() {
    removeMessages();
    removeListView();
    _records.clear();
    if (_refreshButton) {
        // The button is kept for the next message, so it is both hidden and closed to touches
        // meanwhile.
        _refreshButton->setVisible(false);
        _refreshButton->setTouchEnabled(false);
    }
    _loadingIcon->setVisible(true);
}

// The returned pointers carry no ownership: the list drops its references to the rows on the next
// refresh or message.
std::vector<FriendRecord*> FriendRecordList::getFriendRecords() const {
    std::vector<FriendRecord*> records;
    for (const engine::RefPtr<FriendRecord>& record : _records) records.push_back(record.get());
    return records;
}

// Returns the first match in list order, or null when no row has this id.
FriendRecord* FriendRecordList::findFriendRecord(const std::string& recordId) const {
    for (const engine::RefPtr<FriendRecord>& record : _records) {
        if (record->getRecordId() == recordId) return record.get();
    }
    return nullptr;
}

// `failedConnection` only selects which member remembers the label; the text depends on `key`
// alone. Without a label the refresh button is still offered, so the player can try again.
void FriendRecordList::showMessage(const std::string& key, bool failedConnection) {
    removeMessages();
    removeListView();
    _records.clear();
    _loadingIcon->setVisible(false);
    const engine::Color3B color = _host->getStageColor();
    // Both messages wrap in a centred box narrower than the window: a longer translation would be
    // clipped by the window otherwise.
    engine::Label* label = engine::Label::createWithTTF(LanguageManager::getInstance()->getStringForKey(key),
                                                        GameConfiguration::get()->getFont(), 20.f, MESSAGE_BOX,
                                                        engine::TextHAlignment::CENTER);
    if (label) {
        label->setColor(color);
        label->setPosition(CENTRE + engine::Vec2(0.f, 70.f));
        _clip->addChild(label, 1);
        (failedConnection ? _connectionMessage : _noRecordsMessage) = label;
    }
    // Created on the first message and reused afterwards, so its handler is registered once.
    if (!_refreshButton) {
        SpriteButton* button = SpriteButton::create(getSpriteFrameSafe("refreshbutton.png"));
        button->setScale(0.8f);
        button->setColor(color);
        button->setPosition(CENTRE);
        button->addTouchEventListener(
            [this](engine::Ref* sender, engine::Widget::TouchEventType type) { refreshPressed(sender, type); });
        _clip->addChild(button, 1);
        _refreshButton = button;
    }
    _refreshButton->setVisible(true);
    _refreshButton->setTouchEnabled(true);
}

void FriendRecordList::responseFailed() { showMessage("record_list_failed_connection", true); }

void FriendRecordList::noRecordsFound() { showMessage("record_list_no_records_found", false); }

void FriendRecordList::setFriendRecords(const std::vector<FriendRecord*>& records) { showRecords(records); }

// Builds the rows in the order of the entries, which showRecords relies on when it places the own
// row. An entry whose row cannot be created is skipped.
void FriendRecordList::setFriendRecords(const std::vector<FriendRecordEntry>& entries) {
    std::vector<FriendRecord*> rows;
    for (const FriendRecordEntry& e : entries) {
        if (FriendRecord* row = FriendRecord::create(_host, e.recordId, e.service, e.name, e.pictureUrl, e.world,
                                                     e.stage, e.level, e.levelTime, e.isFirst, e.isOwn))
            rows.push_back(row);
    }
    showRecords(rows);
}

void FriendRecordList::setPicture(const std::string& recordId, engine::Sprite* picture) {
    // A picture whose row has gone in the meantime is ignored.
    if (FriendRecord* row = findFriendRecord(recordId)) row->setPicture(picture);
}

void FriendRecordList::removeMessages() {
    // The loop goes over the addresses of the members so that each can be set to null; the labels
    // may be destroyed once they leave the scene.
    for (engine::Label** message : {&_connectionMessage, &_noRecordsMessage}) {
        if (!*message) continue;
        (*message)->removeFromParent();
        *message = nullptr;
    }
}

void FriendRecordList::removeListView() {
    if (!_listView) return;
    _listView->removeFromParent();
    _listView = nullptr;
}

// This button lies in the clip node, outside the list view, and is only hidden by showLoading. The
// request can therefore run inside the touch handler, unlike in listRefreshPressed.
void FriendRecordList::refreshPressed(engine::Ref* /*sender*/, engine::Widget::TouchEventType event) {
    if (event != engine::Widget::TouchEventType::ENDED) return;
    requestRecords();
}

void FriendRecordList::listRefreshPressed(engine::Ref* /*sender*/, engine::Widget::TouchEventType event) {
    if (event != engine::Widget::TouchEventType::ENDED) return;
    // The button lies in the list it removes: the list goes once this touch has been handled.
    scheduleOnce([this](float) { requestRecords(); }, 0.f, LIST_REFRESH_KEY);
}

// With no friends, showRecords builds a list of just the own row and the refresh item.
void FriendRecordList::showOwnRecord() { showRecords({}); }

void FriendRecordList::showRecords(const std::vector<FriendRecord*>& records) {
    const int world = _host->getWorld(), stage = _host->getStage(), level = _host->getLevelCode();
    const double ownTime = GameConfiguration::get()->getLevelTime(world, stage, level);
    // An own time below 0.01 s counts as no result, so without friends there is nothing to list.
    if (records.empty() && ownTime < 0.01) {
        showMessage("record_list_no_records_found", false);
        return;
    }
    removeMessages();
    removeListView();
    if (_refreshButton) {
        _refreshButton->setVisible(false);
        _refreshButton->setTouchEnabled(false);
    }
    // The list covers the icon; it spins again on the next refresh.
    _loadingIcon->setVisible(false);
    // Filled before any picture is requested below, because setPicture looks its row up here. The
    // references also keep the rows alive independently of the list view.
    _records.assign(records.begin(), records.end());
    const engine::Color3B color = _host->getStageColor();

    _listView = engine::ListView::create();
    _listView->setBounceEnabled(true);
    _listView->setBackGroundImage(LIST_BACKGROUND);
    _listView->setBackGroundImageScale9Enabled(true);
    _listView->setContentSize(SIZE);
    _listView->setPosition(ORIGIN);
    _listView->setGravity(engine::ListView::Gravity::CENTER_VERTICAL);
    _listView->setItemsMargin(2.f);
    _clip->addChild(_listView, 1);

    // A row item: a layout of the row's size with the row at its centre.
    auto addItem = [this](engine::Widget* row, const engine::Size& size) {
        engine::Layout* item = engine::Layout::create();
        item->setContentSize(size);
        row->setPosition(SIZE.width / 2.f, size.height / 2.f);
        item->addChild(row);
        _listView->pushBackCustomItem(item);
    };
    auto addOwnRow = [&] {
        if (OwnRecord* own = OwnRecord::create(_host, world, stage, level))
            addItem(own, own->getBackground()->getContentSize());
    };
    // The server sends the friends fastest first: the own row goes in front of the first friend who
    // is slower than the own time (to two decimals, as shown), unless the server already listed the
    // own record itself.
    const double shownOwnTime = static_cast<double>(static_cast<long long>(ownTime * 100.0 + 0.5)) / 100.0;
    // Set once the own result has its place, by either branch below, so it is not placed a second
    // time.
    bool ownPlaced = false;
    for (FriendRecord* record : records) {
        if (!ownPlaced) {
            // An own time of 12.344 is compared as 12.34: a friend at 12.34 is not slower and
            // stays in front, while one at 12.35 gets the own row before it. This test runs before
            // isOwn, so a server copy slower than the local time is listed as well, below the own
            // row.
            if (parseLevelTime(record->getLevelTime()) > shownOwnTime && ownTime > 1e-5) {
                addOwnRow();
                ownPlaced = true;
            } else if (record->isOwn()) {
                ownPlaced = true;
                engine::log("Records list: the server listed the own record");
            }
        }
        addItem(record, record->getBackground()->getContentSize());
        // Requested for each row while the list is being built; until its picture comes, the row
        // shows its placeholder.
        if (_online && _online->isAvailable()) _online->getPicture(record->getRecordId(), record->getPictureUrl());
    }
    // Reached without a place when no friend is slower or there are no friends: the own row then
    // goes last.
    if (!ownPlaced && ownTime > 0.01) addOwnRow();

    // The refresh item: an invisible holder of a row's size with the refresh button at its centre.
    engine::Widget* refresh = engine::Widget::create();
    refresh->setContentSize(OwnRecord::ROW_SIZE);
    engine::Button* holder = engine::Button::create();
    holder->setScale9Enabled(true);
    holder->setContentSize(OwnRecord::ROW_SIZE);
    // With its corner on the widget's origin the holder covers the widget exactly, so the button's
    // position, half the row size, is the centre of both.
    holder->setAnchorPoint(engine::Vec2::ZERO);
    holder->setPosition(engine::Vec2::ZERO);
    refresh->addChild(holder);
    SpriteButton* button = SpriteButton::create(getSpriteFrameSafe("refreshbutton.png"));
    button->setScale(0.7f);
    button->setColor(color);
    button->setPosition(OwnRecord::ROW_SIZE.width / 2.f, OwnRecord::ROW_SIZE.height / 2.f);
    button->addTouchEventListener(
        [this](engine::Ref* sender, engine::Widget::TouchEventType type) { listRefreshPressed(sender, type); });
    holder->addChild(button);
    // Added after all rows, so the refresh button is the last item.
    addItem(refresh, OwnRecord::ROW_SIZE);
}
