// The App's side of the audio: the device opened on the engine, and the
// engine's events taken into the UI's project.

#include "app/App.h"
#include "app/AppPeriodHost.h"
#include "engine/Audio.h"
#include "platform/Log.h"
#include "plugins/CatalogueTargets.h"
#include "sequencer/ApplyAutomation.h"

namespace orvl {

namespace {

// The record state the speaker reads (under the UI lock): the microphone is live while the record screen shows it.
bool appMicLive(App& app) {
    // The stack can be empty, so a null top counts as not being on the record screen. The caller
    // must hold the UI lock, because the screen stack, the settings and the recorder state are
    // read together.
    IScreen const* top = app.stack.top();
    return speakerMicLive(top && top->id() == ScreenId::sampleRecord, app.prefs.sampleRecord.input, app.prefs.sampleRecord.monitor,
                          app.sampling.recorder().state);
}

}  // namespace

bool openAudio(Audio& audio, App& app) {
    // Set before open(), so the hook is in place when the device starts. It takes the read lock
    // itself and keeps a reference to app, which must outlive its use.
    audio.micLive = [&app] {
        App::ReadLock hold(app.locks());
        return appMicLive(app);
    };
    return audio.open(std::make_unique<AppPeriodHost>(app.engine(), app.locks()));
}

// The pointer refers into the sequence's own track list, so adding or removing tracks can
// invalidate it. applyEngineEvents looks the track up again for each event instead of keeping it.
Track* findTrackById(Project& project, std::uint32_t id) {
    for (Sequence& s : project.sequences)
        for (Track& t : s.tracks)
            if (t.id == id)
                return &t;
    return nullptr;
}

void App::applyEngineEvents() {
    EngineLink& link = engine_.link();
    link.reportDroppedEvents();
    // dropped() is treated as a running total, and only the growth is logged: 100 reported earlier
    // and 130 now logs 30.
    std::uint32_t const framesDropped = sampling.recorder().dropped();
    if (framesDropped != recDroppedReported_) {
        logLine("sampling: %u frames dropped (the UI stalled)", framesDropped - recDroppedReported_);
        recDroppedReported_ = framesDropped;
    }
    bool changed = false;
    EngineEvent e;
    while (link.events.pop(e)) {
        Track* track = findTrackById(project_, e.trackId);
        // The track may have been deleted since the event was queued. The event is then discarded,
        // but an automation serial still goes to applied(), as it does for a track that is found.
        if (!track) {
            if (e.kind == EngineEvent::kAutomation)
                link.applied(e.serial);
            continue;
        }
        switch (e.kind) {
        case EngineEvent::kReplaced: {
            // The range is half open: t = 960 with d = 240 covers ticks 960 to 1199. The sum is
            // made in 64 bits, so it can't wrap near the top of the 32-bit ticks.
            std::uint64_t const from = e.t;
            std::uint64_t const to = from + e.d;
            auto inRange = [&](std::uint32_t t) { return t >= from && t < to; };
            // Entries listed in takeList_ survive the replace, matched by track, tick, note or
            // parameter number, and kind. Without this, a pass would wipe what the same take had
            // just recorded.
            auto taken = [&](std::uint32_t t, std::uint32_t what, bool automation) {
                for (TakeEntry const& k : takeList_)
                    if (k.trackId == e.trackId && k.tick == t && k.what == what && k.automation == automation)
                        return true;
                return false;
            };
            std::size_t const notes = track->events.size();
            std::size_t const autos = track->automation.size();
            erase_if(track->events, [&](NoteEvent const& n) { return inRange(n.t) && !taken(n.t, n.n, false); });
            erase_if(track->automation,
                          [&](AutoEvent const& a) { return inRange(a.t) && !taken(a.t, a.p, true); });
            changed |= track->events.size() != notes || track->automation.size() != autos;
            break;
        }
        case EngineEvent::kErased: {
            std::size_t const notes = track->events.size();
            // Tick and note number alone decide, so duplicates at the same spot go together
            // whatever their length or velocity.
            erase_if(track->events, [&](NoteEvent const& n) { return n.t == e.t && n.n == e.n; });
            changed |= track->events.size() != notes;
            break;
        }
        case EngineEvent::kNote: {
            NoteEvent n;
            n.t = e.t;
            n.n = e.n;
            n.v = e.v;
            n.d = e.d;
            n.sl = e.sl;
            n.tu = e.tu;
            n.co = e.co;
            n.at = e.at;
            n.de = e.de;
            // The note is listed in takeList_ right after it is stored, so that a later kReplaced
            // event over its tick spares it.
            putNote(*track, n);
            takeList_.push_back({e.trackId, e.t, e.n, false});
            changed = true;
            break;
        }
        // Kinds not handled above land here, automation among them. The serial is acknowledged
        // first, and changed stays as it was, so automation alone doesn't raise the edited flag
        // below.
        default: {
            link.applied(e.serial);
            AutoEvent a;
            a.t = e.autoT;
            a.ty = static_cast<std::int8_t>(e.autoTy);
            a.tg = e.autoTg;
            a.p = e.autoP;
            a.v = e.autoV;
            applyAutomation(project_, *track, a, true, &catalogueTargets(), nullptr, nullptr, nullptr, nullptr);
            break;
        }
        }
    }
    // The release order makes the note edits visible to a thread that reads the flag with acquire.
    if (changed && engine_.asyncEngine())
        locks_.edited.store(true, std::memory_order_release);
}

void App::captureFxForSave() {
    // The full lock rather than a read lock, because the sampler's effect state is written into
    // the project.
    Lock hold(locks_);
    engine_.sampler().captureFxState(project_);
}

}  // namespace orvl
