/*
 * Keeps the state behind the Song screen and edits the project's songs in place. songIndex and
 * focus are raw wishes: song() and focusInUse() turn them into a valid slot and place at the time
 * of use, so read those two rather than the fields. Steps are addressed by index, and insertAt and
 * eraseStep move the loop range loopFirst to loopLast along with them, where a last step of -1
 * means that the loop runs to the end. loopButton also remembers its previous result, so that
 * repeated presses walk through a fixed list.
 */
#include "screens/sequence/SongNav.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

constexpr char kUnnamed[] = "(unnamed)";

bool sameText(std::string const& a, std::string const& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string numbered(int m) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "Song %02d", m);
    return buf;
}

bool sameLoop(SongNav::LoopSetting const& a, SongNav::LoopSetting const& b) {
    // Two settings that are off count as the same, whatever range they hold.
    if (!a.on || !b.on)
        return a.on == b.on;
    return a.from == b.from && a.to == b.to;
}

}  // namespace

bool songEmpty(Song const& song) {
    return song.name == kUnnamed && song.steps.empty() && !song.loop && !song.ignoreTempo;
}

std::string songDisplayName(Project const& project, int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < project.songs.size() &&
        project.songs[static_cast<std::size_t>(index)].name != kUnnamed)
        return project.songs[static_cast<std::size_t>(index)].name;
    return numbered(index + 1);
}

// An empty slot is not shown while a used one exists: the first used slot takes its place, and
// songIndex itself is left alone. A slot therefore needs a name or some other content before
// songIndex can lead to it, which is why addSong stores a named song first.
int SongNav::song() const {
    int const count = static_cast<int>(project.songs.size());
    int const i = std::clamp(songIndex, 0, std::max(count - 1, 0));
    if (count == 0 || !songEmpty(project.songs[static_cast<std::size_t>(i)]))
        return i;
    for (int j = 0; j < count; ++j)
        if (!songEmpty(project.songs[static_cast<std::size_t>(j)]))
            return j;
    return i;
}

int SongNav::focusInUse() const { return std::clamp(focus, 0, endPlace()); }

int SongNav::focusStep() const {
    int const f = focusInUse();
    return f == 0 || f == endPlace() ? -1 : (f - 1) / 2;
}

int SongNav::seqIndexOf(int col) const {
    if (col < 0 || col >= stepCount())
        return -1;
    std::uint32_t const id = steps()[static_cast<std::size_t>(col)].seq;
    for (std::size_t i = 0; i < project.sequences.size(); ++i)
        if (project.sequences[i].id == id)
            return static_cast<int>(i);
    return -1;
}

SongNav::LoopSetting SongNav::currentLoop() const {
    Song const& s = shown();
    int const n = stepCount();
    LoopSetting cur;
    cur.on = s.loop;
    cur.from = std::clamp(s.loopFirst, 0, std::max(n - 1, 0));
    cur.to = s.loopLast;
    // A last step before the first, such as 3 to 1, means the same as -1, so it is folded into -1
    // here and loopButton compares a single form.
    if (s.loop && n > 0 && s.loopLast < cur.from)
        cur.to = -1;
    return cur;
}

void SongNav::loopButton() {
    Song& s = shown();
    int const n = stepCount();
    int const k = focusStep();
    if (k < 0) {
        if (focusInUse() == 0) {
            if (s.loop) {
                s.loop = false;
            } else {
                s.loop = true;
                s.loopFirst = 0;
                s.loopLast = -1;
            }
        }
        loopBase.focusStep = -1;
        return;
    }
    LoopSetting const cur = currentLoop();
    // The cycle goes on while the focus, song, step count and loop are as the last press left
    // them. Otherwise it starts afresh with the current loop as its base, and the list of choices
    // is built from that base until the next restart.
    bool const keep = loopBase.focusStep == k && loopBase.song == song() && loopBase.stepCount == n &&
                      loopSet.on == cur.on && (!cur.on || (cur.from == loopSet.from && cur.to == loopSet.to));
    if (!keep) {
        loopBase = LoopBase{k, song(), n, cur};
        loopSet = cur;
    }
    LoopSetting const b = loopBase.setting;
    int const tk = b.to > k ? b.to : -1;
    auto on = [](int from, int to) { return LoopSetting{true, from, to}; };
    LoopSetting const off{};
    // Take a base loop of steps 1 to 4 and the focus on step 2, counted from 0: the list is 1-2,
    // 2-4, 2-2, 1-4. The current loop matches the last entry, so the first press wraps round to
    // 1-2, and the fourth brings back 1-4.
    std::vector<LoopSetting> choices;
    if (!b.on)
        choices = {on(k, -1), on(k, k), off};
    else if (k == b.from)
        choices = {on(k, tk), on(k, k), off};
    else if (k == b.to && b.from < k)
        choices = {on(b.from, k), on(k, -1), on(k, k), on(b.from, -1)};
    else if (k == b.to)
        choices = {on(k, -1), on(k, k), on(b.from, -1)};
    else if (b.from < k)
        choices = {on(b.from, k), on(k, tk), on(k, k), on(b.from, b.to)};
    else
        choices = {on(k, tk), on(k, k), on(b.from, b.to)};
    std::size_t next = 0;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (sameLoop(choices[i], cur)) {
            next = (i + 1) % choices.size();
            break;
        }
    LoopSetting const chosen = choices[next];
    s.loop = chosen.on;
    s.loopFirst = chosen.on ? chosen.from : 0;
    s.loopLast = chosen.on ? chosen.to : -1;
    loopSet = chosen;
}

void SongNav::insertAt(int col, SongStep const& step) {
    Song& s = shown();
    bool const wasEmpty = s.steps.empty();
    col = std::clamp(col, 0, static_cast<int>(s.steps.size()));
    s.steps.insert(s.steps.begin() + col, step);
    if (wasEmpty || !s.loop)
        return;
    // A step put in at loopFirst lands in front of the loop. With a loop of 2 to 4, inserting at 2
    // gives 3 to 5, at 3 gives 2 to 5, and at 5 changes nothing. A last step of -1 must stay as it
    // is.
    if (col <= s.loopFirst) {
        ++s.loopFirst;
        if (s.loopLast != -1)
            ++s.loopLast;
    } else if (s.loopLast != -1 && col <= s.loopLast) {
        ++s.loopLast;
    }
}

void SongNav::eraseStep() {
    int const k = focusStep();
    if (k < 0)
        return;
    bool const onRepeats = focusInUse() % 2 == 0;
    Song& s = shown();
    int const n = stepCount();
    if (s.loop) {
        // Treats the loop's own ends with the indices from before the erase: losing the first step
        // switches the loop off, losing the last opens it to the end. The shift after the erase
        // covers steps in front of or inside the loop, so erasing 3 from a loop of 2 to 5 leaves 2
        // to 4.
        int const g = std::clamp(s.loopFirst, 0, n - 1);
        if (k == g) {
            s.loop = false;
            s.loopFirst = 0;
            s.loopLast = -1;
        } else if (k == s.loopLast && g < s.loopLast) {
            s.loopLast = -1;
        }
    }
    s.steps.erase(s.steps.begin() + k);
    if (s.loop) {
        if (k < s.loopFirst)
            --s.loopFirst;
        if (s.loopLast != -1 && k < s.loopLast)
            --s.loopLast;
    }
    int const left = static_cast<int>(s.steps.size());
    // Stays in the same column on the step that moved up, or goes to the end row. With 3 steps,
    // erasing the last one from place 6 gives 2 * 2 + 1 = 5.
    focus = k < left ? 2 * k + (onRepeats ? 2 : 1) : 2 * left + 1;
}

double SongNav::totalSeconds() const { return songSeconds(project, song(), nullptr); }

long SongNav::totalBars() const {
    long bars = 0;
    for (SongStep const& st : steps()) {
        if (st.rep == SongStep::kEnd)
            break;
        if (Sequence const* seq = project.findSequence(st.seq))
            bars += static_cast<long>(seq->bars) * (st.rep == SongStep::kHold ? 1 : st.rep);
    }
    return bars;
}

std::string SongNav::nowText(int step, int pass, unsigned tick) const {
    auto text = [](long bar, long beat, long tens) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%03ld.%02ld.%02ld", bar, beat, tens);
        return std::string(buf);
    };
    if (step < 0)
        return text(1, 1, 0);
    long before = 0;
    auto const& list = steps();
    int const upTo = std::min(step, stepCount());
    for (int i = 0; i < upTo; ++i) {
        SongStep const& st = list[static_cast<std::size_t>(i)];
        if (st.rep == SongStep::kEnd)
            break;
        if (Sequence const* seq = project.findSequence(st.seq))
            before += static_cast<long>(seq->bars) * (st.rep == SongStep::kHold ? 1 : st.rep);
    }
    if (step >= stepCount())
        return text(before + 1, 1, 0);
    Sequence const* seq = project.findSequence(list[static_cast<std::size_t>(step)].seq);
    long b = 0;
    std::uint64_t start = 0;
    TimeSignature sig = project.timeSig;
    if (seq) {
        b = barAt(*seq, tick);
        sig = sigAt(*seq, static_cast<unsigned>(b));
        start = barStart(*seq, static_cast<unsigned>(b));
    }
    unsigned const num = sig.num ? sig.num : 1u;
    std::uint64_t const barLen = barTicks(sig);
    // At least 1, as it is a divisor below.
    std::uint64_t const beatLen = std::max<std::uint64_t>(barLen / num, 1);
    if (!seq) {
        b = static_cast<long>(tick / std::max<std::uint64_t>(barLen, 1));
        start = static_cast<std::uint64_t>(b) * barLen;
    }
    std::uint64_t const r = tick >= start ? tick - start : 0;
    // tick counts within the current pass, so earlier passes are added as whole sequences. With 8
    // bars before, a 4 bar sequence, pass 2 and bar index 1, this is 8 + 1 + 4 + 1 = 14.
    long const bar = before + b + std::max(pass - 1, 0) * static_cast<long>(seq ? seq->bars : 0) + 1;
    return text(bar, static_cast<long>(r / beatLen) + 1, static_cast<long>((r % beatLen) / 10));
}

void SongNav::nameIfUnnamed() {
    Song& s = shown();
    if (s.name == kUnnamed)
        s.name = songDisplayName(project, song());
}

bool SongNav::nameShownElsewhere(std::string const& name, int skip) const {
    int const shownSlot = song();
    for (int i = 0; i < static_cast<int>(project.songs.size()); ++i) {
        if (i == skip)
            continue;
        if (i != shownSlot && songEmpty(project.songs[static_cast<std::size_t>(i)]))
            continue;
        if (sameText(songDisplayName(project, i), name))
            return true;
    }
    return false;
}

bool SongNav::addSong() {
    nameIfUnnamed();
    int const shownSlot = song();
    int slot = -1;
    for (int i = 0; i < static_cast<int>(project.songs.size()) && slot < 0; ++i)
        if (i != shownSlot && songEmpty(project.songs[static_cast<std::size_t>(i)]))
            slot = i;
    if (slot < 0)
        return false;
    std::string name;
    // Takes the lowest free number. Display names are compared, so a used but unnamed slot at
    // index 4 blocks Song 05.
    for (int m = 1;; ++m) {
        name = numbered(m);
        bool taken = false;
        for (int i = 0; i < static_cast<int>(project.songs.size()) && !taken; ++i)
            taken = !songEmpty(project.songs[static_cast<std::size_t>(i)]) && sameText(songDisplayName(project, i), name);
        if (!taken)
            break;
    }
    Song fresh;
    fresh.name = name;
    project.songs[static_cast<std::size_t>(slot)] = fresh;
    songIndex = slot;
    focus = 0;
    return true;
}

std::string SongNav::uniqueSongName(std::string const& wanted, int skip) const {
    for (int i = 2; i <= 999; ++i) {
        std::string suffix(1, ' ');
        suffix += std::to_string(i);
        // Cuts the wanted name so that the result stays within 251 bytes: a suffix of 3 bytes, as
        // for 12, leaves 248. The search starts at 2 without trying the bare name, which comes
        // back if 2 to 999 are taken.
        std::string candidate(wanted, 0, std::min(wanted.size(), 251 - suffix.size()));
        candidate.append(suffix);
        if (!nameShownElsewhere(candidate, skip))
            return candidate;
    }
    return wanted;
}

int SongNav::loopMarkOf(int k) const {
    Song const& s = shown();
    int const n = stepCount();
    if (!s.loop || k < 0 || k >= n)
        return -1;
    int const from = std::clamp(s.loopFirst, 0, n - 1);
    int const to = s.loopLast;
    if (k == from)
        return k == to ? kSingle : kStart;
    if (k == to && from < to)
        return kEnd;
    // With a loop of 1 to 4, step 1 is the start, 2 and 3 are inside and 4 is the end. An open
    // loop has no kEnd step; loopRunsToEnd puts that mark on the end row.
    if (k > from && (to == -1 || to < from || k < to))
        return kInside;
    return -1;
}

bool SongNav::loopRunsToEnd() const {
    Song const& s = shown();
    int const n = stepCount();
    return s.loop && n > 0 && (s.loopLast == -1 || s.loopLast < std::clamp(s.loopFirst, 0, n - 1));
}

}  // namespace orvl
