#pragma once
// The Record command ("Play Record", the Tools menu's Record) and the Volume
// Control entry. Record opens the recording window the sound device allows:
// the capture-library window from DirectX version 9 on, else the older
// waveIn / DirectX 7 window, which another module registers.
#include <QObject>
#include <functional>

namespace zv {

// The recording windows, by the engine they record with.
enum class RecordWindowKind : int32_t { WaveInOrDx7 = 1, CaptureLibrary = 2 };
RecordWindowKind ChooseRecordWindow();

void RecordCommand();
// The older window's opener (its own InitilizeForm / InitilizeDriver steps).
void SetOlderRecordWindowOpener(std::function<void()> opener);

// Registers "Play Record" and the Volume Control entry for as long as owner lives.
void InstallRecordCommands(QObject* owner);

} // namespace zv
