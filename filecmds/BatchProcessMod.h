#pragma once
// Batch processing: one operation run over a list of files the user collects
// in the batch list window (type conversion, stretch, equalizer, band pass).
// Each listed file is opened into a record of its own, processed there as one
// edit, written by the save command's batch save under its output name and
// closed again. The main window's caption counts the files; Escape (or the
// main window's close box) stops the batch before the next file; at the end
// the files that were not done are listed with the reason.
//
// An output lies beside its source: the source's name with the new extension
// and the suffix, in the source's folder, cut to what the file system takes.
// The save replaces a file only with a complete new one, so a failed save
// leaves the source as it was. An output that would replace another file of
// the list, or an output the batch wrote before, is not written; outputs that
// exist already are replaced only when the user says so, asked once before
// the work starts. A file that fails is closed as it was, unasked, and listed
// in the report.
#include "dsp/DspCommon.h"
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QObject;

namespace zv {

// ---- output names -------------------------------------------------------------------------
// The output of a listed file: the extension replaced first (when one is
// given), then the suffix added before the last dot of the name (or at its
// end when it has none), in the file's own folder. A name longer than
// the folder's file system takes loses the end of the source's name first,
// then of the suffix; the extension stays.
std::string BatchOutputPath(const std::string& ListedPath, const std::string& Ext, const std::string& Suffix);

// Opens a listed file into a new record, made current and shown; FileNo gets
// the record. False when it is not a file the batch opens (missing, ".raw",
// ".cda", another extension) or could not be read; no record is left then.
bool BatchOpenListFile(const std::string& Path, int32_t& FileNo);

// The steps of the stretch and equalizer batches: the whole audio of record
// FileNo replaced, as one undo step, by the resampled (P1 % at the start to
// P2 % at the end; a shrunk file keeps its length, silence after the audio)
// or the filtered audio (mode 0 equalizer, 1 band pass). False after a fault,
// whose description goes to Why; the record keeps what was completed.
bool BatchStretchFile(int32_t FileNo, double P1, double P2, std::string& Why);
bool BatchEqualizeFile(int32_t Mode, int32_t FileNo, const LongList& Levels, std::string& Why);

// ---- the per-file loop ------------------------------------------------------------------

// One batch operation: the extension its outputs take (empty: their input's),
// its step on an opened file (false with a reason when it failed; none: the
// file is written as it was read), and the note a failed step leaves.
struct BatchJob {
    std::string Ext;
    std::function<bool(int32_t FileNo, std::string& Why)> Step;
    std::string FailText;
};

struct BatchSummary {
    int32_t Done = 0;          // files written
    int32_t StoppedAfter = 0;  // the file after which the user stopped it; 0: it ran to its end
    std::vector<std::pair<std::string, std::string>> NotDone;   // listed path, why
};

// Runs Job over Files (full paths, each listed once) with the naming Suffix:
// asks once whether outputs that exist may be replaced (Yes replaces them, No
// leaves their files out, Cancel does nothing), then works file by file under
// the caption counter; then a file is shown again, the caption and the bar are
// put back, and what was not done is reported.
BatchSummary RunBatch(const std::vector<std::string>& Files, const std::string& Suffix, const BatchJob& Job);

// The percentages a stretch batch accepts: each within 10..1000, not both 100.
bool StretchValuesAccepted(double P1, double P2);

// The "Batch Process" entries of the File menu, with owner as their window.
void InstallBatchCommands(QObject* owner);

} // namespace zv
