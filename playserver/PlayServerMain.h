#pragma once

namespace zv {
// Serves the editor over descriptor 3 until the channel closes, then lets go of
// everything, waits 300 ms and returns the exit status.
int PlayServerMain(int argc, char** argv);
} // namespace zv
