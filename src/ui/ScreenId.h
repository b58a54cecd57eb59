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

// The name of a kind as the code calls it ("main", "sampleEdit"); "" for a number no kind has.
constexpr char const* screenName(ScreenId id) {
    // Every kind named: a kind added without a name is a warning here.
    switch (static_cast<ScreenId::Kind>(static_cast<int>(id))) {
        case ScreenId::main: return "main";
        case ScreenId::stepEdit: return "stepEdit";
        case ScreenId::programEdit: return "programEdit";
        case ScreenId::sampleEdit: return "sampleEdit";
        case ScreenId::settings: return "settings";
        case ScreenId::addProgram: return "addProgram";
        case ScreenId::sampleSelect: return "sampleSelect";
        case ScreenId::loadSample: return "loadSample";
        case ScreenId::saveSamplePick: return "saveSamplePick";
        case ScreenId::folderPick: return "folderPick";
        case ScreenId::sampleSave: return "sampleSave";
        case ScreenId::projectWindow: return "projectWindow";
        case ScreenId::projectBrowse: return "projectBrowse";
        case ScreenId::projectSave: return "projectSave";
        case ScreenId::sdAccess: return "sdAccess";
        case ScreenId::tempo: return "tempo";
        case ScreenId::samplePick: return "samplePick";
        case ScreenId::programSpare: return "programSpare";
        case ScreenId::process: return "process";
        case ScreenId::fxSlot: return "fxSlot";
        case ScreenId::mixer: return "mixer";
        case ScreenId::gridEdit: return "gridEdit";
        case ScreenId::pluginProgram: return "pluginProgram";
        case ScreenId::midiProgram: return "midiProgram";
        case ScreenId::song: return "song";
        case ScreenId::nameEntry: return "nameEntry";
        case ScreenId::render: return "render";
        case ScreenId::projectLoad: return "projectLoad";
        case ScreenId::sampleRecord: return "sampleRecord";
        case ScreenId::keepSample: return "keepSample";
        case ScreenId::padPerform: return "padPerform";
        case ScreenId::midiConfig: return "midiConfig";
        case ScreenId::compressor: return "compressor";
        case ScreenId::nextSequence: return "nextSequence";
        case ScreenId::resample: return "resample";
        case ScreenId::qlinks: return "qlinks";
        case ScreenId::metronome: return "metronome";
        case ScreenId::qlinkSlot: return "qlinkSlot";
        case ScreenId::programBrowse: return "programBrowse";
        case ScreenId::programLoad: return "programLoad";
        case ScreenId::programSave: return "programSave";
        case ScreenId::trackEdit: return "trackEdit";
        case ScreenId::actions: return "actions";
        case ScreenId::flexBeat: return "flexBeat";
        case ScreenId::sampleList: return "sampleList";
        case ScreenId::convert: return "convert";
        case ScreenId::diskJob: return "diskJob";
        case ScreenId::autoSaveFound: return "autoSaveFound";
        case ScreenId::sequenceBrowse: return "sequenceBrowse";
        case ScreenId::sequenceSave: return "sequenceSave";
        case ScreenId::fxBrowse: return "fxBrowse";
        case ScreenId::fxBrowseInstrument: return "fxBrowseInstrument";
        case ScreenId::fxPresets: return "fxPresets";
        case ScreenId::sequenceLoop: return "sequenceLoop";
        case ScreenId::qlinkPick: return "qlinkPick";
        case ScreenId::chordBuilder: return "chordBuilder";
        case ScreenId::progressionPick: return "progressionPick";
        case ScreenId::gameMenu: return "gameMenu";
        case ScreenId::breakout: return "breakout";
        case ScreenId::simon: return "simon";
        case ScreenId::convertProgression: return "convertProgression";
    }
    return "";
}

}  // namespace orvl
