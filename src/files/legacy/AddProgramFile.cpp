/*
 * Merges the first program of a read file into a project, building a table from the file's sample
 * ids to the project's and then rewriting the layers of pads and keygroups through it. Samples
 * come first because the layers can only be translated once the table is complete. A sample equal
 * to one whose audio is in the pool is reused instead of added.
 */
#include "files/legacy/AddProgramFile.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace orvl {

namespace {

// The very same sample: name, shape and every float byte for byte; a
// sample without audio is never found again.
bool sameSample(Sample const& existing, SampleAudio const& have, Sample const& incoming, SampleAudio const& audio) {
    if (existing.name != incoming.name || have.channels != audio.channels || have.rate != audio.rate ||
        have.frames() != audio.frames() || audio.frames() < 1 || have.data.size() != audio.data.size())
        return false;
    return std::memcmp(have.data.data(), audio.data.data(), audio.data.size() * sizeof(float)) == 0;
}

}  // namespace

std::uint32_t addProgramFile(Project& project, AudioPool& pool, ProgramFile&& file) {
    if (file.project.programs.empty())
        return 0;
    std::unordered_map<std::uint32_t, std::uint32_t> ids;
    for (Sample const& s : file.project.samples) {
        std::shared_ptr<SampleAudio const> audio;
        if (auto it = file.audio.find(s.id); it != file.audio.end()) {
            audio = std::move(it->second);
            file.audio.erase(it);
        }
        std::uint32_t found = 0;
        // The search also covers samples added earlier in this loop, so identical ones within the
        // file end up as a single entry.
        if (audio)
            for (Sample const& e : project.samples)
                if (SampleAudio const* have = pool.get(e.id); have && sameSample(e, *have, s, *audio)) {
                    found = e.id;
                    break;
                }
        if (found) {
            ids[s.id] = found;
            continue;
        }
        Sample& added = project.samples.emplace_back(s);
        added.id = project.newId();
        if (audio && audio->frames() >= 1) {
            // Audio somebody else still holds is copied, so the pool's is its own.
            if (audio.use_count() > 1)
                audio = std::make_shared<SampleAudio const>(*audio);
            pool.put(added.id, std::move(audio));
        }
        ids[s.id] = added.id;
    }
    Program& program = project.programs.emplace_back(file.project.programs.front());
    program.id = project.newId();
    auto remap = [&](Pad& pad) {
        for (Layer& layer : pad.layers) {
            auto it = ids.find(layer.sample);
            // A layer whose sample is not in the table gets 0 rather than an id that could belong
            // to another sample of the project.
            layer.sample = it == ids.end() ? 0 : it->second;
        }
    };
    for (Pad& pad : program.pads)
        remap(pad);
    for (Keygroup& k : program.keygroups)
        remap(k);
    return program.id;
}

}  // namespace orvl
