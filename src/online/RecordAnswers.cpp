/*
 * Reads three kinds of server answer into plain values. Each reader sends its text through the
 * same size check and parse, tests the shape of the root, then fetches its members and copies them
 * out only when the required ones are there. A missing or wrongly typed member refuses the whole
 * answer, so callers need not handle partly filled results; only the login flag and, on request,
 * the picture may be absent.
 */
#include "online/RecordAnswers.h"

#include "app/Utilities.h"
#include "online/JsonTree.h"

namespace {

// The one gate to the parser for all three readers. Too long and not parsable both give nothing,
// so a caller cannot tell them apart.
std::optional<JsonValue> parseAnswer(const std::string& answer) {
    if (answer.size() > MAX_ANSWER_BYTES) return std::nullopt;
    return JsonValue::parse(answer);
}

// Reads one row, whose data lies on two levels: service, name and picture in the element itself,
// the run and its owner flag in the nested "record" object. It leaves isFirst alone, because only
// the caller knows the row's place.
std::optional<FriendRecordEntry> readFriendRecord(const JsonValue& element) {
    if (!element.isObject()) return std::nullopt;
    const JsonValue* record = element.member("record");
    if (!record || !record->isObject()) return std::nullopt;
    const auto service = element.stringMember("service");
    auto name = element.stringMember("name");
    const auto picture = element.stringMember("user_pic_url");
    const auto recordId = record->stringMember("record_id");
    const auto world = record->stringMember("world");
    const auto stage = record->stringMember("stage");
    const auto level = record->stringMember("level");
    const auto levelTime = record->stringMember("level_time");
    const auto own = record->stringMember("own_record");
    if (!service || !name || !picture || !recordId || !world || !stage || !level || !levelTime || !own) {
        return std::nullopt;
    }
    // Cleans the name in place, so it has to come before the move into the entry.
    eliminateSpecialChars(*name);
    FriendRecordEntry entry;
    entry.recordId = *recordId;
    entry.service = *service;
    entry.name = std::move(*name);
    entry.pictureUrl = *picture;
    entry.world = *world;
    entry.stage = *stage;
    entry.level = *level;
    entry.levelTime = *levelTime;
    // The flag is a text: "true" gives true, and any other string, "TRUE" included, gives false
    // without refusing the row.
    entry.isOwn = *own == "true";
    return entry;
}

}  // namespace

std::optional<std::vector<FriendRecordEntry>> readFriendRecords(const std::string& answer) {
    const auto root = parseAnswer(answer);
    if (!root || !root->isArray()) return std::nullopt;
    std::vector<FriendRecordEntry> entries;
    entries.reserve(root->elements().size());
    for (const JsonValue& element : root->elements()) {
        auto entry = readFriendRecord(element);
        // One bad element refuses the whole list; rows already read are dropped with it.
        if (!entry) return std::nullopt;
        // Asked before the push: for three elements the list is empty only at the first, so the
        // flags are true, false, false.
        entry->isFirst = entries.empty();
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// The ghost is passed on as text; whether it is a valid ghost document is not tested here.
std::optional<Record> readRecordAnswer(const std::string& answer) {
    const auto root = parseAnswer(answer);
    // The mere presence of "error" refuses the answer, whatever its value and even if the record
    // members are there too.
    if (!root || !root->isObject() || root->member("error")) return std::nullopt;
    const auto recordId = root->stringMember("record_id");
    const auto world = root->stringMember("world");
    const auto stage = root->stringMember("stage");
    const auto level = root->stringMember("level");
    const auto levelTime = root->stringMember("level_time");
    const auto ghost = root->stringMember("ghost");
    if (!recordId || !world || !stage || !level || !levelTime || !ghost) return std::nullopt;
    return Record(*recordId, "", *world, *stage, *level, *levelTime, *ghost);
}

std::optional<std::array<ServiceStatus, 3>> readUserStatus(const std::string& answer, bool withPictures) {
    const auto root = parseAnswer(answer);
    if (!root || !root->isObject()) return std::nullopt;
    std::array<ServiceStatus, 3> status;
    for (size_t i = 0; i < STATUS_SERVICES.size(); ++i) {
        const JsonValue* service = root->member(STATUS_SERVICES[i]);
        if (!service || !service->isObject()) return std::nullopt;
        auto name = service->stringMember("name");
        auto picture = service->stringMember("user_pic_url");
        // The picture is required only on request; otherwise a missing one becomes an empty text
        // below.
        if (!name || (withPictures && !picture)) return std::nullopt;
        eliminateSpecialChars(*name);
        const JsonValue* loggedIn = service->member("logged_in");
        status[i].user =
            User(loggedIn && loggedIn->isTrue(), std::move(*name), picture.value_or(""), STATUS_SERVICES[i]);
        // Not the opposite of the login flag: true gives logged in, false gives logged out, and a
        // missing member or the string "false" gives neither.
        status[i].loggedOut = loggedIn && loggedIn->isFalse();
    }
    return status;
}
