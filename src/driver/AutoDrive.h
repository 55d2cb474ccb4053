#pragma once
// The level driver at the wheel of the game itself ("inkstride --level STAGE LEVEL --drive [PRESET]"):
// before every frame it steers the level of the running bare level host. After a crash it drives the
// restarted run; after the finish it lets go.

#include <string>

// Installs the driver with the named preset; false (nothing installed) when there is no such preset.
bool startAutoDrive(const std::string& presetName);
