#pragma once
// Opening an audio file by its extension.
#include <cstdint>
#include <string>

namespace zv {

bool IsOpenableAudioExtension(const std::string& fileName);
// Loads folder/fileName into record recordIndex. Until a reader exists for the
// format, the open fails with its message and the record stays a new file.
void OpenAudioOrBookmarkFile(const std::string& folder, const std::string& fileName, int32_t recordIndex);

} // namespace zv
