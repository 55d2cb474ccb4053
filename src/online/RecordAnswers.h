#pragma once
// The record server's answers read into plain values. Every member is checked for its type: a member
// of another type counts as missing. None of these readers needs GL or a window (the fuzz targets run
// them alone), and none of them trusts the answer's size: longer answers than MAX_ANSWER_BYTES are
// refused before they are read.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ghost/Record.h"
#include "ghost/User.h"

// The friends' records of one level hold at most a few hundred rows; a record with its ghost at most
// the server's ghost cap (a few hundred KiB).
inline constexpr size_t MAX_ANSWER_BYTES = 4 * 1024 * 1024;

// One row of "/record/friends/get", the texts as the server sent them (the name cleaned with
// eliminateSpecialChars).
struct FriendRecordEntry {
    std::string recordId;
    std::string service;
    std::string name;
    std::string pictureUrl;
    std::string world;
    std::string stage;
    std::string level;
    std::string levelTime;
    bool isFirst = false;  // the fastest (the first element of the answer)
    bool isOwn = false;    // "own_record" is the text "true"

    bool operator==(const FriendRecordEntry&) const = default;
};

// The rows in the answer's order; an empty array gives an empty list. Nothing when the answer is not
// a JSON array of objects of the expected shape (shown as "no records").
std::optional<std::vector<FriendRecordEntry>> readFriendRecords(const std::string& answer);

// The record of "/record/get" (name empty); nothing when it has an "error" member or lacks one of
// "record_id", "world", "stage", "level", "level_time" and "ghost" as strings.
std::optional<Record> readRecordAnswer(const std::string& answer);

// One service of "/user/status/get".
struct ServiceStatus {
    User user;               // logged in only when "logged_in" is JSON true
    bool loggedOut = false;  // "logged_in" is literally JSON false (a string "false" is not)

    bool operator==(const ServiceStatus&) const = default;
};

// The services in the order Google, Facebook, Twitter.
inline constexpr std::array<const char*, 3> STATUS_SERVICES = {"google", "facebook", "twitter"};

// Nothing when one of the three member objects is missing or not an object, or when one of them lacks
// "name" as a string (or, with `withPictures`, "user_pic_url").
std::optional<std::array<ServiceStatus, 3>> readUserStatus(const std::string& answer, bool withPictures);
