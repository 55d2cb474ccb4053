#pragma once
// A finished run waiting in the store for the record server's acknowledgement: one JSON object of
// strings per level, written by the game and read back at every start. Once stored, the entry is
// outside input (the file may be damaged or edited), so the reader checks every member and refuses
// more than MAX_PENDING_RUN_BYTES before it reads anything. Needs no GL (its fuzz target runs alone).
//
// It holds no token: the upload takes the tokens stored at the time it is sent. `player` is the MD5
// of the user id signed in when the run finished, so that a run is never uploaded for someone else.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct PendingRun {
    // The ghost cap of the record server (512 KiB) with room for the other members.
    static constexpr size_t MAX_GHOST_BYTES = 512 * 1024;
    static constexpr size_t MAX_KEY_LENGTH = 64;

    std::string world, stage, level;  // catalogue indices as decimal text
    std::string levelTime;            // seconds as decimal text, "12.500000"
    std::string ghost;                // the run's ghost document
    std::string service;              // "google", "facebook", "twitter", or empty when none was stored
    std::string player;               // 32 hexadecimal digits, or empty when no user id was stored
    std::string key;                  // the upload's idempotency key: 1 to 64 of A-Z a-z 0-9 - _

    // "world_stage_level", the level's name in the queue.
    std::string levelKey() const { return world + "_" + stage + "_" + level; }
    bool operator==(const PendingRun&) const = default;
};

inline constexpr size_t MAX_PENDING_RUN_BYTES = 2 * PendingRun::MAX_GHOST_BYTES;

// True for a key the record server accepts as an idempotency key.
bool isIdempotencyKey(std::string_view key);

// The entry as JSON text.
std::string writePendingRun(const PendingRun& run);

// The entry of `text`; nothing when the text is longer than MAX_PENDING_RUN_BYTES, is not one JSON
// object, or a member is missing, no string or of the wrong form: indices of 1 to 4 digits, a time
// above 0 and below 100000 s, a ghost the ghost reader accepts within MAX_GHOST_BYTES, a known service,
// a player of 32 lower-case hexadecimal digits or empty, a valid key. `why` (when given) says which.
std::optional<PendingRun> readPendingRun(std::string_view text, std::string* why = nullptr);
