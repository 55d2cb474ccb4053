#pragma once
// A race result that can be replayed as a ghost: who drove it, in what time, and the ghost document.
// A plain value; the level time stays text until a consumer reads it with parseLevelTime.

#include <string>

class Record {
public:
    // Every text empty (so no ghost is started from it).
    Record() = default;
    // world, stage and level are carried for the record server's rows; the ghost records the game
    // scene builds leave them empty.
    Record(std::string recordId, std::string name, std::string world, std::string stage, std::string level,
           std::string levelTime, std::string ghost);

    const std::string& getRecordId() const { return _recordId; }
    // The name on the ghost's label: a friend's name or the own-record label.
    const std::string& getName() const { return _name; }
    const std::string& getWorld() const { return _world; }
    const std::string& getStage() const { return _stage; }
    const std::string& getLevel() const { return _level; }
    // Seconds as decimal text ("12.5").
    const std::string& getLevelTime() const { return _levelTime; }
    // The ghost document (plain JSON text).
    const std::string& getGhost() const { return _ghost; }

    bool operator==(const Record&) const = default;

private:
    std::string _recordId;
    std::string _name;
    std::string _world;
    std::string _stage;
    std::string _level;
    std::string _levelTime;
    std::string _ghost;
};

// A level time given as text, read like strtod in the "C" locale (leading white space and a sign
// allowed, the longest decimal prefix taken) but independent of the process locale; 0 when the text
// does not start with a finite number.
double parseLevelTime(const std::string& text);
