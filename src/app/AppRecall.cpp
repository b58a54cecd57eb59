// Sample recall: the last 25 seconds of the record input, which the audio
// thread keeps in the input history all the time, become a sample on the
// first empty pad of the armed track's drum program.
//
// The feed goes on writing while the history is copied, and a full history's
// oldest frames are the next ones it replaces. The copy therefore runs oldest
// first in short pieces, each under the engine mutex (so the audio thread
// never waits long), and follows the feed: frames replaced before they were
// copied drop out at the front, and the copy goes on to the newest frame, so
// the sample is always one unbroken stretch of the input.

#include <algorithm>

#include "app/App.h"
#include "app/AppSampling.h"
#include "screens/sample/SampleRecordScreen.h"
#include "screens/PadParams.h"

namespace orvl {

namespace {
constexpr std::uint64_t kPieceFrames = 4096;
}  // namespace

SampleAudio AppSampling::recallHistory(int channelMode) {
    SampleAudio audio;
    audio.rate = l_.engineRate.load(std::memory_order_relaxed);
    audio.channels = channelMode == 0 ? 2 : 1;
    std::uint64_t const c = l_.taps.historyFrames();
    if (c == 0)
        return audio;
    std::size_t const ch = audio.channels;
    std::size_t const pick = channelMode == 2 ? 1 : 0;
    // Frame f of the copy lies at f mod c, as in the history itself.
    std::vector<float> out(static_cast<std::size_t>(c) * ch, 0.0f);
    std::uint64_t first = 0, end = 0;
    bool begun = false;
    // A feed that keeps overtaking the copy ends it after this many pieces with what is whole.
    std::uint64_t const maxPieces = 4 * (c / kPieceFrames + 2);
    for (std::uint64_t piece = 0;; ++piece) {
        App::RenderLock engine(l_.locks);
        std::uint64_t const n = l_.taps.inputHistoryWritten();
        if (!begun) {
            begun = true;
            first = end = n - std::min(n, c);
        }
        if (n > c && first < n - c)
            first = n - c;  // replaced by the feed
        if (end < first)
            end = first;  // the feed lapped the copy: what was copied is older than what is held
        std::uint64_t const stop = std::min(end + kPieceFrames, n);
        float const* const src = l_.taps.inputHistory().data();
        for (std::uint64_t f = end; f < stop; ++f) {
            std::size_t const at = static_cast<std::size_t>(f % c);
            if (ch == 2) {
                out[2 * at] = src[2 * at];
                out[2 * at + 1] = src[2 * at + 1];
            } else {
                out[at] = src[2 * at + pick];
            }
        }
        end = stop;
        if (end == n || piece + 1 >= maxPieces)
            break;
    }
    std::uint64_t const count = end - first;
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>((first % c) * ch), out.end());
    out.resize(static_cast<std::size_t>(count) * ch);
    audio.data = std::move(out);
    return audio;
}

void AppSampling::recall() {
    App& app = app_;
    App::Lock edit(app.locks());
    for (auto const& screen : app.stack.stacked())
        if (screen->id() == ScreenId::render)
            return;
    if (app.modalUp() || app.stack.overlay)
        return;
    Program* program = app.play.armedProgram();
    if (!program || program->type != ProgramType::Drum) {
        app.showMessage("SAMPLE RECALL", "The track has no drum program.");
        return;
    }
    int pad = -1;
    for (std::size_t i = 0; i < program->pads.size() && pad < 0; ++i)
        if (program->pads[i].layers.empty())
            pad = static_cast<int>(i);
    if (pad < 0) {
        app.showMessage("SAMPLE RECALL", "There are no empty pads.");
        return;
    }
    if (app.inputTaps().historyFrames() == 0 || app.inputTaps().inputHistoryWritten() == 0) {
        app.showMessage("SAMPLE RECALL", "There is no audio to recall.");
        return;
    }
    SampleAudio audio = recallHistory(recChannelMode(recordViewOf(app.prefs.sampleRecord, pad_).input));
    if (audio.frames() == 0) {
        app.showMessage("SAMPLE RECALL", "There is no audio to recall.");
        return;
    }
    std::string const name = uniqueSampleName(app.project(), padLabel(pad));
    app.undoBegin("Sample Recall", app.undoKey(UndoInput::kButton, 0), false);
    std::uint32_t const id = registerSample(app.project(), app.pool(), std::move(audio), name);
    program = app.play.armedProgram();
    Layer layer;
    layer.sample = id;
    layer.sliceN = -1;
    program->pads[static_cast<std::size_t>(pad)].layers = {layer};
    app.notify("Sample Recall", name);
}

}  // namespace orvl
