#pragma once
// What the records list of the in-level menu needs from the menu it lies in: which level, its colour,
// and where the chosen ghost goes.

#include <string>

#include "engine/base/Math.h"

class FriendRecord;

class RecordListHost {
public:
    virtual ~RecordListHost() = default;
    virtual int getWorld() const = 0;
    virtual int getStage() const = 0;
    virtual int getLevelCode() const = 0;
    virtual engine::Color3B getStageColor() const = 0;
    // The player chose their own stored run: `time` is the best time as text, `ghostData` its document.
    virtual void setOwnGhost(const std::string& name, const std::string& time, const std::string& ghostData) = 0;
    // The player tapped a friend's row: its ghost is to be fetched.
    virtual void friendRecordChosen(FriendRecord* record) = 0;
};
