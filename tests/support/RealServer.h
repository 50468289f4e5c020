#pragma once
// The real playback server on this process's simulated sound device, for the
// tests that check what is heard.
#include "app/ui/DsPlayClass.h"
#include "mainwin/MotherFrm.h"
#include "platform/Env.h"
#include "tests/support/TestSupport.h"
#include <QApplication>
#include <string>
#include <vector>

namespace zvtest {

// Starts the real server and switches sound on; false when either fails.
inline bool StartRealServer() {
    delete zv::PlayObj;
    zv::PlayObj = new zv::DsPlayClass();
    if (!zv::PlayObj->ServerRunning()) return false;
    zv::InitSoundDriver(-1);
    return zv::SoundDriverState == 1;
}

// sox effects of a half-second file of two tones at the device's own rate
// (48000 Hz stereo), so what is heard is the file's samples.
inline const std::vector<std::string>& TwoToneWalk() {
    static const std::vector<std::string> effects{"synth", "0.5", "sine", "300", "sine", "470"};
    return effects;
}

// Runs the window's loop until the server reports the end of play through
// its event; the limit is only against hanging.
inline bool PlayedToTheEnd(const zv::MotherFrm& mother) {
    return WaitUntil([&] {
        QApplication::processEvents();
        return mother.PlayStatusText() == "Play Done";
    });
}

} // namespace zvtest
