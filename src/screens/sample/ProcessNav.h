#pragma once
// The process screen's plain model: the list of processes and fixed entries,
// the settings of each, the fields shown for the selected one and their value
// texts, and the naming of results. UI thread only.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "clap/OrvlExtensions.h"
#include "model/FxSlot.h"
#include "model/Sample.h"
#include "plugins/ClapProcess.h"
#include "plugins/FxPlugin.h"
#include "screens/sample/BassTone.h"
#include "ui/NameField.h"
#include "screens/Screen.h"

namespace orvl {

struct Project;

// "Vocals", "Drums", "Bass", "Other" for stems 0 to 3; empty otherwise.
std::string stemName(int stem);

struct PField {
    int kind = 0;             // 0 PROCESS ... 14 ASSIGN TO PAD (stems)
    std::uint32_t param = 0;  // the parameter id for kind 1
    bool operator==(PField const&) const = default;
};

struct ProcessNav {
    struct Entry {
        FxPlugin const* plugin = nullptr;  // listed in the catalogue; null for the fixed entries
        int kind = 0;  // 0 process plug-in, 1 Separate Stems, 2 Remove Stems, 3 Bass Tone Extractor
        std::string name;
    };

    explicit ProcessNav(bool forSlice);

    bool replace = false;
    float cutoffHz = 150.f;
    int oscillations = 2;
    int startCrossing = 0;
    int bassPad = -1;
    bool separateStems[4] = {true, true, true, true};
    bool removeStems[4] = {true, false, false, false};
    int stemsPad = -1;
    int model = 1;  // the StemModel value: 1 Spleeter, 0 Demucs
    BassTone bassTone;
    ProjectSaveNav name;
    bool nameEdited = false;
    std::vector<Entry> entries;
    std::map<std::string, FxSlot> slots;
    int row = 0;
    bool forSlice = false;
    int focusIndex = 0;

    Entry const& entry() const;
    bool isStems() const;
    FxSlot& slot();
    double value(std::uint32_t param) const;
    // The selected entry's process flags for its current values; 0 without a plug-in.
    std::uint32_t flags() const;
    // The result is added as a new sample whatever RESULT says.
    bool makesNewSample() const;
    std::vector<PField> fields() const;
    PField focus() const;
    std::string text(PField const& field) const;

    // The name a result gets before the user types one; base is the edited sample's name.
    std::string suggestedName(std::string const& base) const;
    // Puts the suggestion (made unique in the project where it names one sample) into
    // the NAME field, unless the user edited the name.
    void refreshName(Project const& project, std::string const& base);
    // The name of a result with the suffix, unique in the project.
    std::string finalName(Project const& project, std::string const& base, std::string const& suffix) const;
    // The name-entry window for the NAME field: none while a job runs or when
    // another field has the focus. The callback writes into this model.
    NameFieldSpec nameRequest(bool busy);
    // The text from the name-entry window: cut to the width, outside characters as "-".
    void enterName(std::string const& typed);
    void eraseName(bool all);
    void flipNameCase();

    // The ids of the built-in processes that keep to a slice.
    static bool forSliceId(std::string const& id);

private:
    FxSlot slotCopy() const;
};

// The frames of slice n of the edited sample, which a slice process works on; a
// slice that runs to the sample's end stops at the next slice instead. (0, 0) when
// the sample or its audio is missing.
std::pair<std::uint64_t, std::uint64_t> processSliceRange(Sample const* sample, SampleAudio const* audio, int n);

// How sample points move through a result that came of processing frames
// rangeStart to rangeEnd of a sample of totalFrames frames.
PointMap processPointMap(ProcessResult const& result, std::uint64_t rangeStart, std::uint64_t rangeEnd,
                         std::uint64_t totalFrames, std::uint32_t flags, bool newSample);

}  // namespace orvl
