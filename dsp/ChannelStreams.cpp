/*
 * Drives one or two channel streams run by run, using two buffer sets in turn. The calling thread
 * reads run k+1 while the pool feeds run k to each channel's stream and writes run k-1's outputs
 * into one ResultFile per output. The result carriers get those files at the end. The tally is
 * told from the calling thread once each write is queued. MultiplesProgress turns that tally into
 * bar moves, and StreamOverArray feeds a stream from a plain vector.
 */
#include "dsp/ChannelStreams.h"
#include "dsp/WorkerPool.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/ResultFile.h"
#include <algorithm>
#include <memory>

namespace zv {

void RunChannelStreams(StreamChannel* channels, int count, int resultBits, const StreamProgress& progress) {
    // Any count other than 2 runs one channel.
    count = count == 2 ? 2 : 1;
    const size_t outputs = channels[0].Results.size();
    std::vector<std::unique_ptr<ResultFile>> results;
    // Channel 0's Results size sets how many outputs there are; each output gets its own
    // ResultFile holding count channels.
    for (size_t k = 0; k < outputs; ++k) results.push_back(std::make_unique<ResultFile>(count, resultBits));
    int64_t runs[2] = {1, 1};
    int64_t allRuns = 1;
    for (int c = 0; c < count; ++c) {
        // Runs round up, and an empty input still gets one run so that its stream is told end. For
        // example, 1,200,000 samples at 524,288 per run make 3 runs, the last 151,424 long.
        runs[c] = std::max<int64_t>(1, (static_cast<int64_t>(channels[c].InputLength) + StreamRunLength - 1) / StreamRunLength);
        allRuns = std::max(allRuns, runs[c]);
    }
    auto runLength = [&](int c, int64_t k) {
        // This is zero once k is past the channel's runs, so a shorter channel reads and counts
        // nothing in later runs.
        return static_cast<int32_t>(std::clamp<int64_t>(channels[c].InputLength - k * StreamRunLength, 0, StreamRunLength));
    };

    // Two sets of buffers: the streams work on one while the other is read and written.
    std::vector<int16_t> in[2][2];
    StreamOut out[2][2];
    for (auto& set : out)
        for (auto& o : set) o.Samples.resize(outputs);
    auto read = [&](int64_t k) {
        std::vector<int16_t>* set = in[k % 2];
        for (int c = 0; c < count; ++c) set[c].resize(static_cast<size_t>(runLength(c, k)));
        // Carrier positions start at 1, so run 1 begins at position 524,289.
        const int32_t start = static_cast<int32_t>(k * StreamRunLength + 1);
        // Both channels are read in one call only when both have input and their runs are the same
        // length; otherwise each channel is read apart.
        if (count == 2 && channels[0].Input && channels[1].Input && runLength(0, k) == runLength(1, k)) {
            BlockCarrBuffClass* bufs[2] = {channels[0].Input, channels[1].Input};
            int16_t* to[2] = {set[0].data(), set[1].data()};
            ReadRanges(bufs, 2, start, runLength(0, k), to);
            return;
        }
        for (int c = 0; c < count; ++c) {
            if (!channels[c].Input) continue;
            BlockCarrBuffClass* buf = channels[c].Input;
            int16_t* to = set[c].data();
            ReadRanges(&buf, 1, start, runLength(c, k), &to);
        }
    };
    StreamTally tally;
    const std::vector<int64_t> none;
    // Writing a run's output goes to the pool too, beside the next run's
    // work; its files are made here first. The bar follows on this thread.
    auto write = [&](int64_t k) {
        for (size_t r = 0; r < outputs; ++r) {
            const std::vector<int16_t>* v[2] = {nullptr, nullptr};
            for (int c = 0; c < count; ++c)
                if (k < runs[c]) v[c] = &out[k % 2][c].Samples[r];
            // Both channels' samples of a run go straight into frames together.
            if (count == 2 && v[0] && v[1] && v[0]->size() == v[1]->size()) {
                results[r]->AppendFrames(v[0]->data(), v[1]->data(), static_cast<int32_t>(v[0]->size()));
                continue;
            }
            for (int c = 0; c < count; ++c)
                if (v[c]) results[r]->Append(c, v[c]->data(), static_cast<int32_t>(v[c]->size()));
        }
    };
    auto reserve = [&](int64_t k) {
        for (size_t r = 0; r < outputs; ++r) {
            int64_t frames = 0;
            for (int c = 0; c < count; ++c)
                if (k < runs[c]) frames = std::max(frames, results[r]->Length(c) + static_cast<int64_t>(out[k % 2][c].Samples[r].size()));
            results[r]->Reserve(frames);
        }
    };
    auto tell = [&](int64_t k) {
        for (int c = 0; c < count; ++c) {
            // A channel with no run k reports an empty mark list rather than the previous run's
            // marks.
            tally.Marks[c] = &none;
            if (k >= runs[c]) continue;
            const StreamOut& o = out[k % 2][c];
            tally.Fed[c] += runLength(c, k);
            tally.Made[c] += outputs > 0 ? static_cast<int64_t>(o.Samples[0].size()) : 0;
            tally.Marks[c] = &o.Marks;
        }
        if (progress) progress(tally);
    };

    read(0);
    for (int64_t k = 0; k < allRuns; ++k) {
        TaskGroup group;
        for (int c = 0; c < count; ++c) {
            if (k >= runs[c]) continue;
            group.Run([&, c, k] {
                StreamOut& o = out[k % 2][c];
                // This set last held run k-2's output, which is already written, so it is emptied
                // before Feed appends to it.
                for (auto& v : o.Samples) v.clear();
                o.Marks.clear();
                const std::vector<int16_t>& x = in[k % 2][c];
                // end comes with each channel's own last run, which may be before allRuns - 1 for
                // the shorter channel.
                channels[c].Stream->Feed(channels[c].Input ? x.data() : nullptr, runLength(c, k), k == runs[c] - 1, o);
            });
        }
        // Run k-1's write reads the other output set, so it can run beside run k's streams.
        if (k > 0) {
            reserve(k - 1);
            group.Run([&, k] { write(k - 1); });
            // The bar follows while this run is worked out: a bar drawn over
            // the display keeps no thread waiting. The write reads what the
            // tally counts, and neither changes it.
            tell(k - 1);
        }
        // The next run goes into the input set that run k-1 used, whose streams have already
        // finished.
        if (k + 1 < allRuns) read(k + 1);
        group.Wait();
    }
    // The last run has no following run to overlap with, so it is written on this thread.
    reserve(allRuns - 1);
    write(allRuns - 1);
    tell(allRuns - 1);
    for (size_t r = 0; r < outputs; ++r)
        results[r]->Finish(*channels[0].Results[r], count == 2 ? channels[1].Results[r] : nullptr);
}

StreamProgress MultiplesProgress(const ProgressSpan& bar, int32_t every, const int64_t* totals, int count) {
    const int64_t total = totals[0] + (count == 2 ? totals[1] : 0);
    // The returned lambda is not mutable, so the last count lives behind a shared pointer, which
    // every copy of the function shares.
    auto last = std::make_shared<int64_t>(0);
    return [bar, every, total, count, last](const StreamTally& t) {
        const int64_t now = t.Fed[0] + (count == 2 ? t.Fed[1] : 0);
        // Moves the bar for each multiple of every between the last count + 1 and now.
        bar.AtMultiples(*last + 1, now, every, static_cast<double>(total));
        *last = now;
    };
}

std::vector<int16_t> StreamOverArray(ChannelStream& stream, const std::vector<int16_t>& x, int32_t piece) {
    StreamOut out;
    out.Samples.resize(1);
    // With no samples the loop below never runs, so this lone end call is the only one that
    // reaches the stream.
    if (x.empty()) stream.Feed(x.data(), 0, true, out);
    for (size_t at = 0; at < x.size(); at += static_cast<size_t>(piece)) {
        // Pieces hold piece samples each, the last one shorter. For example, 10 samples in pieces
        // of 4 are fed as 4, 4 and 2, with end set on the 2.
        const int32_t n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(piece), x.size() - at));
        stream.Feed(x.data() + at, n, at + static_cast<size_t>(n) == x.size(), out);
    }
    return std::move(out.Samples[0]);
}

} // namespace zv
