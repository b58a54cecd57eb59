#pragma once
// The plain model behind the Song screen: which song slot is shown, which
// place has the focus, the LOOP key's cycle, step inserts and erases that keep
// the loop range valid, new songs and their names, and the song's length and
// position texts. It edits the project's songs directly.

#include <cstdint>
#include <string>
#include <vector>

#include "model/Project.h"

namespace orvl {

// A slot never named, without steps and with both flags off.
bool songEmpty(Song const& song);
// The song's name, or "Song %02d" of index + 1 while it is "(unnamed)".
std::string songDisplayName(Project const& project, int index);

// What the song player does, as the Song screen draws it.
struct SongPlayState {
    bool playing = false;
    int step = -1;
    int pass = 1;
    std::uint16_t repeats = 1;
    bool nextPending = false;
    std::uint32_t tick = 0;
    int song = -1;
};

class SongNav {
public:
    enum LoopMark : int { kInside = 0, kStart = 1, kEnd = 2, kSingle = 3 };

    struct LoopSetting {
        bool on = false;
        int from = 0;
        int to = -1;
    };
    struct LoopBase {
        int focusStep = -1;
        int song = 0;
        int stepCount = 0;
        LoopSetting setting;
    };

    explicit SongNav(Project& p) : project(p) {}

    Project& project;
    int songIndex = 0;
    int focus = 0;
    LoopBase loopBase;
    LoopSetting loopSet;

    int song() const;
    Song& shown() { return project.songs[static_cast<std::size_t>(song())]; }
    Song const& shown() const { return project.songs[static_cast<std::size_t>(song())]; }
    std::vector<SongStep> const& steps() const { return shown().steps; }
    int stepCount() const { return static_cast<int>(steps().size()); }
    // The focus place clamped to 0..2n + 1.
    int focusInUse() const;
    int focusStep() const;
    int endPlace() const { return 2 * stepCount() + 1; }
    int seqIndexOf(int col) const;

    void loopButton();
    void insertAt(int col, SongStep const& step);
    void eraseStep();
    double totalSeconds() const;
    // Bars of the steps up to the first END: bar count times repeats, once for HOLD.
    long totalBars() const;
    std::string nowText(int step, int pass, unsigned tick) const;
    bool addSong();
    void nameIfUnnamed();
    // True when a slot other than `skip` shows `name` (case aside); empty slots
    // are passed over, except the shown one.
    bool nameShownElsewhere(std::string const& name, int skip) const;
    std::string uniqueSongName(std::string const& wanted, int skip) const;
    // The loop gutter mark of step k, or -1 for none.
    int loopMarkOf(int k) const;
    // Whether the end row carries the loop's end mark.
    bool loopRunsToEnd() const;

private:
    LoopSetting currentLoop() const;
};

}  // namespace orvl
