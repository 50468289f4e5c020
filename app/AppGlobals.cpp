/*
 * Defines the shared globals that the header declares, with the values they hold before start-up
 * reads the settings, and works out the standard block length from a memory budget.
 */
#include "app/AppGlobals.h"
#include "platform/VbNum.h"

namespace zv {

bool ErrTrap = false;
std::string AppPath;
std::string SysTempDir;
std::string TempRoot;
std::string SessionTempDir;
int32_t MemoryBudget = 10000000;
std::array<float, 36> ScaleStepTable{};
bool ScaleUsed = false;
bool PlayScaleClicked = false;
bool MainWindowLoaded = false;
bool PrevInstance = false;

int32_t DefaultChannels = 2;
int32_t DefaultBits = 16;
int32_t DefaultSamplingRate = 44100;
std::string LastWaveDir;
std::string LastPartSaveDir;
bool LoopOn = false;
bool QuickPlay = true;
bool ShowNewUserGuide = true;
bool UndoOptionON = true;
float TempoFor = 1.0f;
float TempoRev = 1.0f;
float GearFactor = 1.0f;
float CoarseGear = 1.0f;
float FineGear = 1.0f;
int32_t ShowHhmmss = 1;
int32_t BmStyle = 2;
bool BmRemarkVis = false;
bool FrqScaleVisible = true;
bool GridShowOnScreen = true;
int32_t ToolButtonsUseSize = 2;
int32_t DisplayYHeightOption = 0;
int32_t DisplayYHeightDbVal = 100;
double DisplayYHeightFactor = 100.0 / 2.302585092994046;
int32_t NoiseSampleSize = 2;

const char* const ProgramName = "Zentavo";
const char* const VersionText = "2.6";

// The budget is divided by 20, rounded with halves to even, cut down to a multiple of 4 and raised
// to the floor of 524288. For example, 20000030 gives 1000001.5, which rounds to 1000002 and is
// cut to 1000000. The default budget of 10000000 gives 500000, so the floor of 524288 is returned.
int32_t StandardBlockLength(int32_t budget) {
    int32_t l = CLngClamp(RoundHalfEven(budget / 20.0));
    l -= l % 4;
    if (l < 524288) l = 524288;
    return l;
}

} // namespace zv
