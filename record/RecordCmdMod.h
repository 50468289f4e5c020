#pragma once
// The Record command ("Play Record", the Tools menu's Record) and the Volume
// Control entry. Record opens the recording window the sound device allows:
// the capture-library window from DirectX version 9 on, else the older
// waveIn / DirectX 7 window.
#include <QObject>
#include <cstdint>

namespace zv {

// The recording windows, by the engine they record with.
enum class RecordWindowKind : int32_t { WaveInOrDx7 = 1, CaptureLibrary = 2 };
RecordWindowKind ChooseRecordWindow();

void RecordCommand();

// Registers "Play Record" and the Volume Control entry for as long as owner lives.
void InstallRecordCommands(QObject* owner);
// The program ends: an open recording window ends its capture cleanly, and a
// take it holds stays for the next start. With mainWindowBack the main window
// comes back too, for questions that may follow and may keep the program.
void EndRecordingForExit(bool mainWindowBack = false);

} // namespace zv
