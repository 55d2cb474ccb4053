#pragma once
// The level driver at the wheel of the game itself ("inkstride --level STAGE LEVEL --drive [PRESET]"):
// it presses play on the first start menu of the game scene, as a player would, then steers the running
// level before every frame. After a crash it drives the restarted run;
// after the finish it lets go, and drives again whenever the player starts another run.

#include <string>

// Installs the driver with the named preset; false (nothing installed) when there is no such preset.
bool startAutoDrive(const std::string& presetName);
