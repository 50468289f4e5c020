#pragma once
// What drawing the windows takes of descriptors, made sure of before they run
// out, so that every window is still drawn, and the program still answers,
// once none is free (the soft limit lowered to what is open, or reached).
//
// - On an X display, Qt's xcb platform hands each window's picture to the
//   display server in shared memory: a segment the server makes and passes
//   over the connection as a descriptor, for each new window and each window
//   grown. With none free that descriptor is lost on the way and the
//   connection waits for it for ever: the window is never painted and the
//   program answers no more, even once descriptors are free again. So the
//   program takes that request itself (the definitions here come before
//   libxcb-shm's, see zv_platform_qt in CMakeLists.txt) and lets a segment be
//   asked for only while a few descriptors are free. Otherwise that window
//   gets none and is drawn without shared memory, its pixels sent over the
//   connection as to a display across a network, until it is next resized.
//   Nothing is held in reserve for it: with too few free, the window is
//   drawn all the same, only more slowly.
// - Qt fills and converts large pictures on the threads of its global pool,
//   and each thread it starts makes a descriptor to wake its event loop; with
//   none free that start ends the program. So the pool's threads are all
//   started at start-up, while descriptors are there, and never end. Qt's
//   file dialog starts a thread of its own: it is shown only with room for
//   it (platform/qt/QtDialogs.cpp), else a box says what ran out.
namespace zv {

// The descriptors that must be free for a window to take what it needs of
// them: one or a few, and room for what the program's threads open meanwhile.
inline constexpr int FreeForAWindow = 8;

// Called once, with the application object made and before any window is shown.
void KeepDrawingWithoutFreeDescriptors();

} // namespace zv
