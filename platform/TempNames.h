#pragma once
// The one allocator of temporary names: folder/tmN.ext with N one above the
// last number given out. The file is created exclusively, so a name is never
// handed out twice and two allocations never share a file.
#include <cstdint>
#include <string>

namespace zv {

// Returns the new file's path ("" when the folder is unusable); 'counter' is
// the caller's run-wide counter and only grows.
std::string AllocateTempName(const std::string& folder, int32_t& counter, const std::string& ext = "tmp");
// Why this thread's last allocation gave no name (an errno).
int TempNameError();

} // namespace zv
