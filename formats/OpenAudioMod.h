#pragma once
// Opening an audio file by its extension.
#include <cstdint>
#include <string>

namespace zv {

bool IsOpenableAudioExtension(const std::string& fileName);

// Loads folder/fileName into record recordIndex (made or reused by the caller)
// with the reader of its extension, and its companion bookmark file. After a
// failure, which the reader has reported, the record is a new "_new" file.
// Announces FileChange::Opened. True when the file was read.
bool OpenAudioOrBookmarkFile(const std::string& folder, const std::string& fileName, int32_t recordIndex);

} // namespace zv
