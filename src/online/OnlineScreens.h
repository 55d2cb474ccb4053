#pragma once
// The screens the record server client hands its answers to, as narrow interfaces of its own: the
// screens themselves (the in-level menu with its records list and account panel, the menus' status
// bar) lie above this subsystem and implement them. Every call comes on the main thread, from a
// response handler of Communication, and only while the screen is registered with it.

#include <optional>
#include <string>
#include <vector>

#include "ghost/Record.h"
#include "ghost/User.h"
#include "online/RecordAnswers.h"

namespace engine {
class Sprite;
}

// The friends' records list of the in-level menu's records panel.
class FriendRecordRows {
public:
    virtual ~FriendRecordRows() = default;
    // The answer of the friends' records request: one row per entry, in order (possibly none, which
    // is the list with the own run only, not the no-records message).
    virtual void setFriendRecords(const std::vector<FriendRecordEntry>& records) = 0;
    // The answer was not the expected list.
    virtual void noRecordsFound() = 0;
    // The request failed (no connection, an error status).
    virtual void responseFailed() = 0;
    // The picture of the row of that record; an autoreleased sprite, to be added or dropped. A row that
    // is gone drops it.
    virtual void setPicture(const std::string& recordId, engine::Sprite* picture) = 0;
};

// The in-level menu.
class RecordServerMenu {
public:
    virtual ~RecordServerMenu() = default;
    // The menu's random id: the tag of its requests. Answers for another id are dropped.
    virtual std::string getMenuId() const = 0;
    // The records list, or null while the menu has none.
    virtual FriendRecordRows* getFriendRecordRows() = 0;
    // The row whose record was asked for last (the player chose it), as a value; nothing when no row
    // is waiting for its record.
    virtual std::optional<Record> getActiveFriendRecord() const = 0;
    // The asked-for record arrived: `record` is the active row's record with the answer's level time
    // and ghost document (already checked with the ghost reader).
    virtual void setFriendGhost(const Record& record) = 0;
    // The record could not be fetched, or its ghost is not one the game can race.
    virtual void setGhostLoadingFailed() = 0;
    // The account panel: the three services as the server reports them. The stale tokens of services
    // the server reported as signed out have been cleared already (see Communication).
    virtual void setStatus(const User& google, const User& facebook, const User& twitter) = 0;
    // The picture of one row of the account panel ("google", "facebook" or "twitter"); an autoreleased
    // sprite, to be added or dropped.
    virtual void setStatusPicture(const std::string& service, engine::Sprite* picture) = 0;
};

// The account status bar of the menus.
class StatusBarScreen {
public:
    virtual ~StatusBarScreen() = default;
    // The three services as the server reports them (stale tokens cleared already, as for the menu).
    virtual void setStatus(bool facebookLoggedIn, const std::string& facebookName, bool twitterLoggedIn,
                           const std::string& twitterName, bool googleLoggedIn, const std::string& googleName) = 0;
};
