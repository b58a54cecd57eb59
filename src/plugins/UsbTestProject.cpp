/*
 * Builds a project that tells sixteen outputs apart by ear or by measurement. Each of 16 drum pads
 * gets its own generated sample and its own output setting, and a looping one-bar sequence plays
 * them all together. The caller's project is replaced as a whole.
 */
#include "plugins/NewProject.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "model/AudioPool.h"

namespace orvl::usbtest {

void build(Project& project, AudioPool& pool, unsigned rate) {
    project = newProject();
    project.name = "USB Test";
    project.bpm = 120.0;
    project.bpmIsMaster = true;

    std::uint32_t const programId = project.addProgram("USB Test", ProgramType::Drum).id;
    for (int i = 0; i < 16; ++i) {
        SampleAudio audio;
        audio.rate = rate;
        audio.channels = 1;
        auto const n = static_cast<std::size_t>(std::floor(rate * 1.5));
        audio.data.assign(n, 0.0f);
        // The period runs from 96 frames down to 36, so at 48000 Hz the tones go from 500 Hz to
        // about 1333 Hz.
        std::size_t const period = 96 - 4 * i;
        // A click marks the start, then a tone whose period names the channel.
        for (std::size_t f = 0; f < n; ++f) {
            if (f < 16)
                audio.data[f] = 0.9f;
            else
                audio.data[f] = static_cast<float>(
                    0.4 * std::sin(2.0 * std::numbers::pi * static_cast<double>((f - 16) % period) / period));
        }
        char name[16];
        std::snprintf(name, sizeof name, "USB %02d", i + 1);
        std::uint32_t const sampleId = registerSample(project, pool, std::move(audio), name);

        Pad& pad = project.findProgram(programId)->pads[i];
        Layer layer;
        layer.sample = sampleId;
        pad.layers = {layer};
        pad.outDest = 2;
        // Pads share outSub in pairs, 0 and 1 getting 1, 14 and 15 getting 8; outBits then
        // separates the two.
        pad.outSub = static_cast<std::uint8_t>(i / 2 + 1);
        pad.outBits = (i % 2 == 0) ? 1 : 2;
    }

    Sequence& seq = project.addSequence("USB Test");
    seq.bars = 1;
    seq.bpm = 120.0;
    seq.loop = true;
    seq.loopStart = 0;
    seq.loopEnd = 1;
    Track track;
    track.id = project.newId();
    track.name = "USB Test";
    track.program = programId;
    for (std::uint16_t p = 0; p < 16; ++p) {
        NoteEvent note;
        note.n = p;
        note.v = 127;
        note.d = 0;
        track.events.push_back(note);
    }
    seq.tracks.push_back(std::move(track));
}

}  // namespace orvl::usbtest
