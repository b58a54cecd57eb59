#pragma once
// The end-to-end project: one sampled pad struck at the top of a looping bar at
// 120 BPM (a bar every 88,200 frames at 44.1 kHz). The desktop run's --demo
// writes the same project.

#include <string>
#include <vector>

#include "files/OrvlFile.h"
#include "files/Wav.h"
#include "model/Project.h"
#include "plugins/NewProject.h"

namespace orvl::test {

inline constexpr char const* kDemoFile = "demo.orvl";
inline constexpr unsigned kDemoBarFrames = 88200;
inline constexpr float kDemoLevel = 0.5f;

// Writes "demo.orvl" and its sample "hit.wav" into folder; false with error set.
inline bool writeDemoProject(std::string const& folder, std::string& error) {
    std::vector<float> hit(2205, kDemoLevel);  // 50 ms
    if (!writeWav16(folder + "/hit.wav", hit.data(), hit.size(), 1, 44100)) {
        error = "can't write " + folder + "/hit.wav";
        return false;
    }
    Project p = newProject();
    p.bpm = 120.0;
    Sample& s = p.samples.emplace_back();
    s.id = p.newId();
    s.name = "hit";
    s.file = "hit.wav";
    s.rate = 44100;
    s.ch = 1;
    s.frames = hit.size();
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    kit.pads[0].layers.emplace_back().sample = s.id;
    Sequence& seq = p.addSequence("Seq 1");
    seq.bars = 1;
    seq.loopStart = 0;
    seq.loopEnd = 1;
    seq.loop = true;
    Track& t = seq.tracks.emplace_back();
    t.id = p.newId();
    t.name = "Drums";
    t.program = kit.id;
    NoteEvent n;
    n.t = 0;
    n.n = 0;
    n.v = 127;
    n.d = 240;
    t.events.push_back(n);
    return saveProject(folder + "/" + kDemoFile, p, &error);
}

}  // namespace orvl::test
