#pragma once
#include "platform/ServerChannel.h"
#include <vector>

namespace zv {

class PlayDllClass;

// Serves the editor over descriptor 3 until the channel closes or the object
// is released, then lets go of everything, waits 300 ms and returns the exit
// status.
int PlayServerMain(int argc, char** argv);

// Runs one call frame against the object and gives the reply frame (a fault
// for a member number or arguments that do not fit). Release sets *release.
Frame DispatchPlayDllCall(PlayDllClass& obj, const Frame& call, bool* release);

} // namespace zv
