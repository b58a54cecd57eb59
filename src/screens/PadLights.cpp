/*
 * Works out one program pad's light by gathering a level, a set of colour rules and whether the
 * pad holds playable audio, then handing them all to padShade.
 */
#include "screens/PadLights.h"

#include <algorithm>

#include "screens/ScreenHost.h"
#include "ui/Theme.h"

namespace orvl {

PadColor programPadLight(ScreenHost& host, Program const* program, int pad, bool lit, bool ownBlock) {
    if (!program)
        return {};
    bool const onPad = pad >= 0 && pad < 128;
    double level = lit ? 1.0 : 0.0;
    // A program with id 0 is left dark here even if armedProgramId is 0 too. Velocity 127 gives
    // level 1.0, 64 about 0.5.
    if (!lit && program->id != 0 && onPad) {
        EngineStatus const& st = host.status();
        if (st.armedProgramId == program->id)
            level = std::min(1.0, st.noteVelocity[static_cast<std::size_t>(pad)] / 127.0);
    }
    storage::PadColorSettings const& settings = host.padColors();
    std::uint32_t color = theme().pads & 0xFFFFFFu;
    int hit = theme().padHit;
    bool universal = true;
    int unused = 0;
    bool follow = false;
    std::uint32_t padColor = color;
    // With source 2 but padColorsOn false, the stored settings below still apply; if nothing is
    // stored, the theme's values stand.
    bool const programBlock = (ownBlock || settings.source == 2) && program->padColorsOn;
    if (programBlock) {
        color = program->color;
        hit = program->hit;
        universal = program->universal;
        unused = program->unused;
        follow = program->follow;
        if (onPad)
            padColor = program->padColor[static_cast<std::size_t>(pad)];
    } else if ((ownBlock || settings.source != 0) && settings.stored) {
        color = settings.color;
        hit = settings.hit;
        universal = settings.universal;
        unused = settings.unused;
        if (onPad)
            padColor = settings.pads[static_cast<std::size_t>(pad)];
    }
    if (follow) {
        int const track = host.currentTrack();
        if (Sequence const* s = host.project().findSequence(host.currentSequenceId()))
            if (track >= 0 && static_cast<std::size_t>(track) < s->tracks.size()) {
                std::uint32_t const c = s->tracks[static_cast<std::size_t>(track)].colour;
                // Opaque black would show as no light, so it becomes a grey; other colours just
                // lose their top byte.
                color = c == 0xFF000000u ? 0xA2A9ADu : c & 0xFFFFFFu;
                // Without this, a program with per-pad colours would keep padColor in the last
                // line and ignore the track.
                universal = true;
            }
    }
    bool used = false;
    if (onPad)
        for (Layer const& layer : program->pads[static_cast<std::size_t>(pad)].layers)
            if (SampleAudio const* a = host.pool().get(layer.sample); a && a->channels > 0 && a->frames() > 0)
                used = true;
    return padShade(!universal && onPad ? padColor : color, hit, unused, level, used);
}

}  // namespace orvl
