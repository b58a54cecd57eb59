/*
 * Loads one WAV file into the project under a name the user can edit, and can put it on a pad.
 * LoadSampleNav holds the editable state, view() turns it into a snapshot, and the drawing
 * function works from that snapshot alone. load() copies what it needs out of the screen, has a
 * disk job read the file, and leaves all project changes to the job's completion, where
 * placeLoadedSample() replaces a sample of the same name or registers a new one. The screen may be
 * gone by then, so the completion works on copies and the host.
 */
#include "screens/sample/LoadSampleScreen.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "files/Wav.h"
#include "platform/Log.h"
#include "platform/SystemProbes.h"
#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/browse/LoadScreens.h"
#include "ui/Dialog.h"
#include "ui/NameField.h"
#include "ui/Page.h"

namespace orvl {

namespace {

// Only the ASCII letters change; other characters pass through as they are.
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char raised(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The line a project's load writes for its sample files cut short, for the one file loaded here.
void logCutShortSample(std::string const& path) {
    std::size_t const slash = path.find_last_of('/');
    // A path without a slash is logged as lying in folder ".".
    std::string const folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string const file = slash == std::string::npos ? path : path.substr(slash + 1);
    logLine("sample: 1 sample file cut short in %s: %s", folder.c_str(), file.c_str());
}

}  // namespace

// Gives the layer the sample's own start, end, loop point and shape, so no bounds of the sample it
// held before remain.
void pointLayerAt(Layer& layer, Sample const& sample) {
    layer.sample = sample.id;
    layer.sliceStart = sample.start;
    layer.sliceEnd = sample.end;
    layer.sliceLoopStart = sample.loopAt;
    layer.lm = sample.lm;
    layer.shape = sample.shape;
    layer.slicePts.clear();
    // A layer at -2 keeps that setting; any other value, such as slice 5 of the former sample,
    // goes to -1, since that number meant a slice of other audio.
    if (layer.sliceN != -2)
        layer.sliceN = -1;
}

// --- the model ------------------------------------------------------------------------------------------

LoadSampleNav::LoadSampleNav(Project const& p, std::string file) : project(&p), path(std::move(file)) {
    // Both separators count and only the last extension goes: "kits/kick.01.wav" proposes
    // "kick.01". A file called just ".wav" leaves an empty name, which load() refuses until one is
    // entered.
    std::size_t const slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t const dot = base.rfind('.');
    if (dot != std::string::npos)
        base.resize(dot);
    setName(base);
}

void LoadSampleNav::setName(std::string const& text) {
    // The field is kWidth characters padded with blanks; the cursor-indexed writes in encoder()
    // and flipCase() rely on that width.
    name.assign(kWidth, ' ');
    setNameText(name, text, nameCharset());
    cursor = 0;
    current = 0;
}

std::string LoadSampleNav::trimmedName() const {
    // Blanks inside the name stay; only those at both ends are dropped.
    std::size_t const first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

void LoadSampleNav::encoder(int delta) {
    if (padFocus == 1) {
        // -1 stands for no pad: from pad 2 a turn of -5 lands on -1, and from 125 a turn of +5
        // stops at 127.
        pad = pad + delta < 0 ? -1 : std::min(127, pad + delta);
        return;
    }
    if (delta == 0)
        return;
    std::string const& set = nameCharset();
    // A turn goes on from the last character picked, if there is one, so after flipCase() has
    // moved the cursor the next place starts from that letter instead of its own.
    char const from = current != 0 ? current : name[static_cast<std::size_t>(cursor)];
    // The lookup is made in lower case and the caps mode is applied afterwards. A character
    // outside the set counts as index 0, and the clamp stops at both ends of the set without
    // wrapping.
    std::size_t const at = set.find(lowered(from));
    int const index = at == std::string::npos ? 0 : static_cast<int>(at);
    char c = set[static_cast<std::size_t>(std::clamp(index + delta, 0, static_cast<int>(set.size()) - 1))];
    if (nameCaps())
        c = raised(c);
    name[static_cast<std::size_t>(cursor)] = c;
    current = c;
}

void LoadSampleNav::shiftEncoder(int delta) {
    if (delta != 0)
        padFocus = delta > 0 ? 1 : 0;
}

void LoadSampleNav::flipCase() {
    // The caps mode is held outside this object and also governs the letters encoder() picks next.
    // The letter under the cursor takes the new case, then the cursor steps on and stops at the
    // last place.
    nameCaps() = !nameCaps();
    char& c = name[static_cast<std::size_t>(cursor)];
    c = nameCaps() ? raised(c) : lowered(c);
    cursor = std::min(cursor + 1, kWidth - 1);
}

void LoadSampleNav::erase(bool all) {
    if (all) {
        name.assign(kWidth, ' ');
        cursor = 0;
        return;
    }
    // The rest of the name moves left and a blank fills the end, keeping the width: with the
    // cursor on the "I", "KICK" becomes "KCK".
    name.erase(static_cast<std::size_t>(cursor), 1);
    name.push_back(' ');
}

bool LoadSampleNav::nameInUse() const {
    std::string const trimmed = trimmedName();
    if (trimmed.empty())
        return false;
    // Case is ignored, so "Kick" clashes with "KICK", but the lengths must match first, which also
    // keeps std::equal within both strings.
    for (Sample const& s : project->samples)
        if (s.name.size() == trimmed.size() &&
            std::equal(s.name.begin(), s.name.end(), trimmed.begin(),
                       [](char a, char b) { return lowered(a) == lowered(b); }))
            return true;
    return false;
}

LoadSampleView LoadSampleNav::view() const {
    LoadSampleView v;
    v.current = current != 0 ? current : cursor < static_cast<int>(name.size()) ? name[static_cast<std::size_t>(cursor)] : ' ';
    v.path = path;
    v.name = name;
    std::size_t const last = name.find_last_not_of(' ');
    // Counts up to the last non-blank, leading blanks included: " ab" followed by blanks gives 3.
    v.used = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
    v.cursor = cursor;
    v.pad = pad;
    v.padFocus = padFocus == 1;
    v.nameInUse = nameInUse();
    v.trimmed = trimmedName();
    return v;
}

// --- drawing ------------------------------------------------------------------------------------------------

void drawLoadSampleScreen(juce::Graphics& g, LoadSampleView const& v, int w, int h, bool editing) {
    std::array<SoftKey, 3> keys;
    keys[0].text = "CANCEL";
    // Only the label differs; the same key runs load() either way, and placeLoadedSample() makes
    // its own check for the name.
    keys[2].text = v.nameInUse ? "REPLACE" : "LOAD";
    keys[2].dim = v.trimmed.empty();
    std::vector<SettingRow> rows(2);
    rows[0].label = "SAMPLE NAME";
    rows[0].custom = true;
    rows[1].label = "ASSIGN TO PAD";
    rows[1].value = v.pad < 0 ? std::string("None") : padName(v.pad);
    RowCell const cell = [&](int index, int y, int height, int width, FieldState state) {
        if (index == 0)
            page::drawNameRow(g, "SAMPLE NAME", v.name, v.cursor, v.used, v.current, nameCharset(), state, y, height,
                              width);
    };
    page::drawListPage(g, w, h, keys, v.nameInUse ? "Name already in use." : "LOAD SAMPLE", rows, v.padFocus ? 1 : 0,
                       editing, cell, h, 0);
}

// --- the screen ---------------------------------------------------------------------------------------------

NameFieldSpec LoadSampleScreenA::nameField() {
    NameFieldSpec field;
    // With the pad row focused there is no text to type, so an empty field goes back.
    if (nav.padFocus == 1)
        return field;
    field.title = "Sample Name";
    field.text = nav.trimmedName();
    field.maxLength = LoadSampleNav::kWidth;
    field.charset = &nameCharset();
    field.onDone = [this](std::string const& typed) { nav.setName(typed); };
    return field;
}

void LoadSampleScreenA::softKey(int key, bool) {
    if (key == 0)
        host_.popScreen();
    else if (key == 2)
        load();
}

// A pad hit picks the target whichever row has the focus.
void LoadSampleScreenA::pad(int n) { nav.pad = std::clamp(n, 0, 127); }

void LoadSampleScreenA::draw(juce::Graphics& g, int w, int h, bool, bool flag2) {
    drawLoadSampleScreen(g, nav.view(), w, h, flag2);
}

std::uint32_t placeLoadedSample(Project& project, AudioPool& pool, SampleAudio audio, std::string const& name,
                                std::string const& path, std::uint32_t programId, int pad) {
    std::uint32_t id = 0;
    for (Sample& s : project.samples) {
        if (!sameName(s.name, name))
            continue;
        // The replaced sample keeps its id, so layers that refer to it stay linked and get the new
        // audio. The rate, channels and length are read before the audio is moved into the pool.
        id = s.id;
        s.rate = audio.rate;
        s.ch = audio.channels;
        s.frames = audio.frames();
        s.file = path;
        pool.set(id, std::move(audio));
        break;
    }
    if (id == 0) {
        SampleAudio const* kept = nullptr;
        id = registerSample(project, pool, std::move(audio), name);
        // The audio has been moved away by now, so the file's slices are read from the pool's
        // copy.
        kept = pool.get(id);
        Sample& s = *project.findSample(id);
        s.file = path;
        if (kept)
            takeWavSlices(s, *kept);  // the slices the file brought
    }
    if (pad < 0 || pad > 127 || project.programs.empty())
        return id;
    Program* program = project.findProgram(programId);
    // If the program chosen when loading began no longer exists, the first one takes the sample.
    if (!program)
        program = &project.programs.front();
    Pad* target = project.findPad(program->id, pad);
    Sample const* s = project.findSample(id);
    if (!target || !s)
        return id;
    if (target->layers.empty())
        target->layers.push_back(Layer{});
    // Only the first layer is pointed at the sample; further layers of the pad keep theirs.
    pointLayerAt(target->layers.front(), *s);
    // A tempo of 20 or less is not taken over, and the pad keeps the one it has.
    if (s->bpm > 20.0)
        target->sampleBpm = s->bpm;
    return id;
}

void LoadSampleScreenA::load() {
    std::string const name = nav.trimmedName();
    if (name.empty())
        return;
    std::string const path = nav.path;
    int const pad = nav.pad;
    std::uint32_t const programId = host_.currentProgramId();
    // Checked before the job starts, so a file whose audio exceeds the available memory is refused
    // without being read, and the screen stays open.
    if (mem::fileAudioBytes(path) > mem::available()) {
        host_.showMessage("LOW MEMORY", mem::kSampleMsg);
        return;
    }
    // Shared by the job, which fills it, and the completion, which moves it into the pool; it
    // lives on even if the screen closes meanwhile.
    auto audio = std::make_shared<SampleAudio>();
    auto cutShort = std::make_shared<bool>(false);  // written by the job, read by its completion
    // Copied because the member goes when the screen is popped, and the call comes after that.
    SampleLoaded const loaded = onLoaded;
    host_.runDiskJob(
        "Loading sample",
        [audio, cutShort, path](std::atomic<float>& progress, std::string& error) {
            if (!readWav(path, *audio, cutShort.get())) {
                error = "the file could not be read";
                return false;
            }
            progress.store(1.0f);
            return true;
        },
        [this, audio, cutShort, name, path, pad, programId, loaded, &h = host_](bool ok, std::string const& error) {
            if (!ok) {
                h.showMessage("LOAD", failedText("Load", error));
                return;
            }
            // A file cut short loads as far as it goes, and says so as a project's load does.
            if (*cutShort)
                logCutShortSample(path);
            std::uint32_t id = 0;
            {
                // The hold spans the placing and the edit mark together and ends before the screen
                // is popped.
                ScreenHost::UiHold hold(h);
                id = placeLoadedSample(h.project(), h.pool(), std::move(*audio), name, path, programId, pad);
                h.markEdited();
            }
            // This screen is gone after the pop: only the copies above are used.
            if (h.topScreen() == this)
                h.popScreen();
            if (loaded && id != 0)
                loaded(id);
            if (*cutShort)
                h.showMessage(kSampleLoadedTitle, missingFilesText(0, 1));
        });
}

void addLoadSample(ScreenRegistry& registry) {
    // The requested path serves twice: as the file to read and, through LoadSampleNav, as the
    // source of the proposed name.
    registry.add(kOpenLoadSample, [](ScreenHost& host, OpenArgs const&, LoadSampleRequest const& request) {
        host.pushScreen(std::make_unique<LoadSampleScreenA>(host, LoadSampleNav(host.project(), request.path),
                                                            request.onLoaded));
        host.setEditing(false);
    });
}

}  // namespace orvl
