// Deleting the current track, a program or the current sequence: the engine
// is quieted first, references are repaired, and a default track or
// sequence takes the place of the last one. UI thread, under the UI lock.

#include <algorithm>
#include <array>

#include "app/App.h"
#include "screens/sequence/MainScreen.h"
#include "ui/NameField.h"

namespace orvl {

namespace {

// One engine command's share of a song's removed steps; positions count
// after the removals of the song's earlier records.
struct RemovedSteps {
    std::int32_t song = 0;
    std::array<std::uint16_t, 64> positions{};
    std::uint32_t count = 0;
};

void silenceTrackVoices(Sampler& sampler, std::uint32_t trackId) {
    for (Voice& v : sampler.voices)
        if (v.active && v.owner == trackId) {
            v.active = false;
            v.releaseStretcher();  // back to the pool, or later warp pads would have to resample
        }
}

}  // namespace

bool App::deleteCurrentTrack() {
    Lock hold(locks_);
    Sequence* s = project_.findSequence(currentSequenceId);
    if (!s || currentTrack < 0 || static_cast<std::size_t>(currentTrack) >= s->tracks.size())
        return false;
    std::uint32_t const sequenceId = s->id;
    std::uint32_t const trackId = s->tracks[static_cast<std::size_t>(currentTrack)].id;
    int const position = currentTrack;
    eng([trackId](App& app) {
        if (!app.recorder_.open.empty())
            app.recorder_.flush(static_cast<unsigned>(std::max(0.0, app.sequencer_.tick)));
        for (int slot = 0; slot < 128; ++slot)
            if (app.pads_.padNoteRoutes()[static_cast<std::size_t>(slot)].trackId == trackId)
                app.pads_.releasePad(slot);
        silenceTrackVoices(app.sampler_, trackId);
    });
    s = project_.findSequence(sequenceId);
    s->tracks.erase(s->tracks.begin() + position);
    if (s->tracks.empty()) {
        Track& t = s->tracks.emplace_back();
        t.id = project_.newId();
        t.name = numberedName("Track", 1);
    }
    if (MainScreenA* main = mainScreen()) {
        main->nav.select(sequenceIndex(sequenceId), position);  // clamped to the tracks; the hook arms it
        return true;
    }
    int const last = static_cast<int>(s->tracks.size()) - 1;
    armTrack(sequenceId, std::clamp(position, 0, last));
    return true;
}

void App::deleteProgram(std::uint32_t id) {
    Lock hold(locks_);
    auto const it = std::find_if(project_.programs.begin(), project_.programs.end(),
                                 [id](Program const& p) { return p.id == id; });
    if (it == project_.programs.end())
        return;
    eng([](App& app) {
        app.pads_.releaseAll();
        app.sequencer_.flushPending(app.routing_);
        app.sampler_.stopAll();
    });
    for (Sequence& s : project_.sequences)
        for (Track& t : s.tracks)
            if (t.program == id)
                t.program = 0;
    if (chosenProgramId == id)
        chosenProgramId = 0;
    auto const gone = std::find_if(project_.programs.begin(), project_.programs.end(),
                                   [id](Program const& p) { return p.id == id; });
    project_.programs.erase(gone);
}

bool App::deleteCurrentSequence() {
    Lock hold(locks_);
    Sequence const* found = project_.findSequence(currentSequenceId);
    if (!found)
        return false;
    Sequence const old = *found;
    std::uint32_t const id = old.id;
    EngineStatus const st = status();
    if (st.currentSequenceId == id && st.state != 0) {
        transportStop();
        transportStop();
    }

    std::vector<RemovedSteps> records;
    for (std::size_t songIndex = 0; songIndex < project_.songs.size(); ++songIndex) {
        Song& song = project_.songs[songIndex];
        std::vector<std::size_t> removed;
        for (std::size_t i = 0; i < song.steps.size(); ++i)
            if (song.steps[i].seq == id)
                removed.push_back(i);
        if (removed.empty())
            continue;
        for (std::size_t r = 0; r < removed.size(); r += 64) {
            RemovedSteps rec;
            rec.song = static_cast<std::int32_t>(songIndex);
            for (std::size_t k = r; k < removed.size() && k < r + 64; ++k)
                rec.positions[rec.count++] = static_cast<std::uint16_t>(removed[k] - r);
            records.push_back(rec);
        }
        auto const below = [&](std::int64_t limit, bool inclusive) {
            return static_cast<std::int32_t>(std::count_if(removed.begin(), removed.end(), [&](std::size_t p) {
                auto const q = static_cast<std::int64_t>(p);
                return inclusive ? q <= limit : q < limit;
            }));
        };
        std::int32_t const from = std::max(0, song.loopFirst - below(song.loopFirst, false));
        if (song.loopLast >= 0)
            song.loopLast = std::max(from, song.loopLast - below(song.loopLast, true));
        song.loopFirst = from;
        std::erase_if(song.steps, [id](SongStep const& step) { return step.seq == id; });
    }

    auto const position = std::find_if(project_.sequences.begin(), project_.sequences.end(),
                                       [id](Sequence const& s) { return s.id == id; }) -
                          project_.sequences.begin();
    std::optional<Sequence> replacement;
    if (project_.sequences.size() == 1) {
        Sequence s(project_.newId(), "Sequence 01");
        s.bars = old.bars;
        s.num = old.num;
        s.den = old.den;
        s.tsig = old.tsig;
        s.bpm = old.bpm;
        s.loop = true;
        s.loopStart = 0;
        s.loopEnd = old.bars;
        Track& t = s.tracks.emplace_back();
        t.id = project_.newId();
        t.name = numberedName("Track", 1);
        replacement = std::move(s);
    }
    // Without the audio thread the engine plays this project itself: its
    // pointers into the sequences go with the erase.
    EngineIds const ids = asyncEngine_ ? EngineIds{} : noteEngineIds();
    project_.sequences.erase(project_.sequences.begin() + position);
    if (project_.sequences.empty())
        project_.sequences.push_back(std::move(*replacement));
    if (!asyncEngine_) {
        repointEngine(project_, &pool_.map(), ids);
        sequencer_.indexProject = nullptr;
    }

    // The following sequence takes S's place, the previous one when S was last.
    if (MainScreenA* main = mainScreen())
        main->nav.select(static_cast<int>(position), 0);
    else
        armTrack(project_.sequences.front().id, 0);

    if (st.songActive)
        for (RemovedSteps const& rec : records) {
            if (rec.song != st.songIndex)
                continue;
            eng([rec](App& app) {
                if (app.songPlayer_.song != rec.song)
                    return;
                auto const* end = rec.positions.begin() + rec.count;
                auto const earlier = std::count_if(rec.positions.begin(), end, [&](std::uint16_t p) {
                    return static_cast<std::int32_t>(p) < app.songPlayer_.step;
                });
                app.songPlayer_.step = std::max<std::int32_t>(0, app.songPlayer_.step - static_cast<std::int32_t>(earlier));
            });
        }
    return true;
}

void App::confirmDeleteTrack(std::string const& name) {
    if (deleteCurrentTrack())
        notify("Track deleted", name, 1500);
}

void App::confirmDeleteProgram(std::uint32_t id, std::string const& name) {
    // Only a program that was there is reported as deleted.
    bool const there = project_.findProgram(id) != nullptr;
    deleteProgram(id);
    if (there)
        notify("Program deleted", name, 1500);
}

void App::confirmDeleteSequence(std::string const& name) {
    if (deleteCurrentSequence())
        notify("Sequence deleted", name, 1500);
}

}  // namespace orvl
