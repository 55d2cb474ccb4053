#pragma once
// What is wrong with a level that its file reads without complaint: the checks behind the level
// checker, and the few that the game itself applies before it starts a run. One sentence per problem.

#include <string>
#include <vector>

class LevelParser;

// What breaks every run of the level at once: the player touches a wall where it starts (it would crash
// before it moves, again and again) or the finish circle (the run would end at 0.00 s). `sensorRadius`
// is the player's collision radius. The game refuses such a level.
[[nodiscard]] std::vector<std::string> findUnplayable(const LevelParser& parser, float sensorRadius);

// Everything a level author must mend besides the reader's own messages: findUnplayable, then a missing
// track or finish, a start outside every track or inside an obstacle, a finish outside every track, a
// finish zoom that is not above 0, a negative star time, three stars slower than two. Nothing for a
// refused file or one that is no level document (the reader's message says why).
[[nodiscard]] std::vector<std::string> findLevelProblems(const LevelParser& parser, float sensorRadius);
