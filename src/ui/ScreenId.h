#pragma once
// The kind of a screen: a number that the App's screen map, the undo keys
// and the button lights go by, with a name for each number in use. Several
// screen classes may share a kind; the App never needs to tell them apart.

namespace orvl {

class ScreenId {
public:
    enum Kind : int {
        main = 0,
        stepEdit = 1,
        programEdit = 2,
        sampleEdit = 3,
        // Every page reached from SETTINGS answers it: the menu, its setting
        // groups, the system page and the theme list, editor and preview.
        settings = 4,
        addProgram = 5,
        sampleSelect = 6,
        loadSample = 7,
        saveSamplePick = 8,
        folderPick = 9,  // the home-folder pick and the resample folder pick
        sampleSave = 10,
        projectWindow = 11,
        projectBrowse = 12,
        projectSave = 13,
        sdAccess = 14,
        tempo = 15,
        samplePick = 16,
        programSpare = 17,  // kept free: no screen has it; undo steps under it are a program's edits
        process = 18,
        fxSlot = 19,
        mixer = 20,
        gridEdit = 21,
        pluginProgram = 22,
        midiProgram = 23,
        song = 24,
        nameEntry = 25,
        render = 26,  // the preview and resample renders
        projectLoad = 27,
        sampleRecord = 28,
        keepSample = 29,
        padPerform = 30,
        midiConfig = 31,
        compressor = 32,
        nextSequence = 33,
        resample = 34,  // the resample workflow's start, place, pad and stem-map screens
        qlinks = 35,
        metronome = 36,
        qlinkSlot = 37,
        programBrowse = 38,
        programLoad = 39,
        programSave = 40,
        trackEdit = 41,
        actions = 42,  // every action menu, and the windows built on it
        flexBeat = 43,
        sampleList = 44,
        convert = 45,
        diskJob = 46,
        autoSaveFound = 47,
        sequenceBrowse = 48,
        sequenceSave = 49,
        fxBrowse = 50,
        fxBrowseInstrument = 51,
        fxPresets = 52,
        sequenceLoop = 53,
        qlinkPick = 54,
        chordBuilder = 55,
        progressionPick = 56,
        gameMenu = 57,
        breakout = 58,
        simon = 59,
        convertProgression = 60,  // opened through the registry; shown as an action menu
    };

    constexpr ScreenId() = default;
    constexpr ScreenId(Kind kind) : value_(kind) {}
    // A number becomes a kind only when it is said so (ScreenId(-1): none).
    explicit constexpr ScreenId(int value) : value_(value) {}
    constexpr operator int() const { return value_; }

private:
    int value_ = main;
};

}  // namespace orvl
