#pragma once
// Global state prepared by start-up and read everywhere.
#include <array>
#include <cstdint>
#include <string>

namespace zv {

extern bool ErrTrap;              // on from the first step of start-up
extern std::string AppPath;       // the program folder
extern std::string SysTempDir;    // the system temporary folder (or AppPath)
extern std::string TempRoot;      // <root>/KvWe2.6-<user number>, the user's own
extern std::string SessionTempDir;// the run folder <TempRoot>/kvN
extern int32_t MemoryBudget;      // bytes of sample memory kept resident
extern std::array<float, 36> ScaleStepTable;
extern bool ScaleUsed;
extern bool PlayScaleClicked;     // the time scale was pressed this run
extern bool MainWindowLoaded;
extern bool PrevInstance;         // another instance was running at our start

// Settings mirrors read once at start.
extern int32_t DefaultChannels;
extern int32_t DefaultBits;
extern int32_t DefaultSamplingRate;
extern std::string LastWaveDir;
extern std::string LastPartSaveDir;
extern bool LoopOn;
extern bool QuickPlay;
extern bool ShowNewUserGuide;
extern bool UndoOptionON;
extern float TempoFor;
extern float TempoRev;
extern float GearFactor;
extern float CoarseGear;         // the last gear chosen with the coarse gear button
extern float FineGear;           // the last gear chosen with the fine gear button
extern int32_t ShowHhmmss;
extern int32_t BmStyle;
extern bool BmRemarkVis;
extern bool FrqScaleVisible;
extern bool GridShowOnScreen;
extern int32_t ToolButtonsUseSize;
extern int32_t DisplayYHeightOption;
extern int32_t DisplayYHeightDbVal;
extern double DisplayYHeightFactor;
extern int32_t NoiseSampleSize;

// The program's name and version as they appear in file and folder names.
extern const char* const ProgramName;     // "Zentavo"
extern const char* const VersionText;     // "2.6"

// Standard block length: MemoryBudget / 20, rounded (halves to even), down to a
// multiple of 4, at least 524,288.
int32_t StandardBlockLength(int32_t budget);

} // namespace zv
