#pragma once
// Start-up and shutdown steps of the application core that need no window.
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

// Steps of start-up that need no window, in order: paths, the work folder, the
// start-up settings, the temporary folders (with what runs that are gone left),
// the memory budget, the sound-output and colour records, the time-scale steps.
void RunCoreStartupSteps();

// Qt has no window classes to register; kept as the start-up step it was.
bool InitCommonControlClasses();
void InitAppPaths();
// The program folder: ZENTAVO_HOME, else the executable's folder when writable,
// else $XDG_DATA_HOME/Zentavo (~/.local/share/Zentavo).
std::string ResolveProgramFolder();
void CreateWorkFolder();
void ReadStartupSettings();
void CreateTempFolders();
std::string MakeSessionTempFolder();
// The name of this user's per-version folder under a temporary root (nothing
// created): "KvWe2.6-" and the user's number.
std::string TempRootFor(const std::string& tmpDir0);
// The per-version folder itself: that name, or when another user holds it a
// numbered stand-in (-2 to -100), or when all of those are held the one under
// the user's own cache folder (CacheTempRoot), as this user's private folder
// (mode 700). With 'create' it is made (a failure raises, naming both places);
// without, the one there is (or the name).
std::string PrivateTempRoot(const std::string& first, bool create);
// $XDG_CACHE_HOME/Zentavo/KvWe2.6 (~/.cache when XDG_CACHE_HOME is not set).
std::string CacheTempRoot();
int32_t MemoryBudgetFor(int64_t totalPhys);
void RecordMemoryStatus();
void LoadScaleSettings();
// Empties and removes the run folder; calls the outside library when no earlier
// instance was running.
void RemoveTempFolders();
// The per-version folder's lock that tells whether an earlier instance runs.
bool TakeInstanceLock();
void ReleaseInstanceLock();

// The checks of the command-line open: returns the file to open, or "" after
// the message has been shown.
std::string CommandLineFileToOpen(const std::string& commandLine);

} // namespace zv
