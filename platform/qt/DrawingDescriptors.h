#pragma once
// What drawing the windows takes of descriptors, made sure of before they run
// out, so that every window is still drawn, and the program still answers,
// once none is free (the soft limit lowered to what is open, or reached).
//
// Qt fills and converts large pictures on the threads of its global pool, and
// each thread it starts makes a descriptor to wake its event loop; with none
// free, that start ends the program. So the pool's threads are all started at
// once, while descriptors are there, and never end.
namespace zv {

// Called once, with the application object made and before any window is shown.
void KeepDrawingWithoutFreeDescriptors();

} // namespace zv
