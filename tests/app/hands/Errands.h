#pragma once
// What the random hands see of the program, and the errands they run on it.
//  - The trail of its log (ORVL_LOG_INPUT=1): the screen on top, the window
//    over it, the soft keys' labels and the labelled keys pressed, as a
//    musician sees them; and what the seed opened, for its report.
//  - The panel's lights ("panel-lights"): a latched mute, note repeat,
//    16 Levels or Q-link knobs, which change what the pads, soft keys, knobs
//    and turns do.
//  - Errands: short scripts of panel words that take the hands where a
//    musician goes (a window and its DO IT, a save, a process, a page deep in
//    a menu), each step waiting for the screen it needs to show, never for
//    a time. Between errands the hands play at random.
//
// An errand's words, separated by blanks:
//   seq, push, soft1, ... pad7, turn+3, turn-9   a control pressed and let go (scripts/panel's names)
//   turn+?19                 a turn of 0..19 steps, chosen by the seed
//   knob1=64                 a knob (1..3) moved to a value
//   S+<word>                 the word with SHIFT held around it
//   <n>*<word>               the word n times
//   2x:<control>             pressed twice quickly
//   long:<control>           held for most of a second
//   down:<control>, up:<control>    held across the words between them
//   =<screen>, =!<screen>    wait until that kind is on top (until it is not)
//   =w:<TITLE>, =nw          wait until that window is open (any: =w:*), until none is
//   k:<LABEL>, ?k:<LABEL>    press the soft key reading LABEL once the keys are read (?: only when one does)
//   cycle2:<LABEL>           press soft key 2 until it reads LABEL (a page key)
//   if:<LABEL>:<word>, ifnot:<LABEL>:<word>   the word only when a soft key reads LABEL (when none does)
//   ?ok:<TITLE>              when that window (any: *) opens meanwhile, confirm it with its third key
//   wait<ms>                 let a take or a render run for a while
//   home                     back to the Main screen, no window open, no mute, note repeat, 16 Levels or Q-link knobs latched
// Underscores in titles and labels stand for blanks. A wait ends the errand
// when what it waits for does not come in its time (20 s; "/5" after the
// word: 5 s). An errand may have several variants (the rows of a window move
// when the project has a file): the next is tried when one ends early.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvl::test {

// The panel's buttons by scripts/panel's names, with their notes.
struct PanelButton {
    char const* name;
    std::uint8_t note;
};
inline constexpr PanelButton kPanelButtons[] = {
    {"knobfx", 0},     {"padfx", 1},         {"sample", 6},   {"seq", 7},        {"erase", 9},
    {"noterepeat", 11}, {"soft1", 12},       {"soft2", 13},   {"soft3", 14},     {"padbank", 35},
    {"sampleselect", 36}, {"16levels", 40},  {"mute", 43},    {"shift", 49},     {"taptempo", 53},
    {"plus", 54},      {"minus", 55},        {"samplerecord", 73}, {"loop", 74}, {"chop", 75},
    {"seqrecord", 80}, {"stop", 81},         {"play", 82},    {"push", 111}};
// Pad 1..16 to its note on the pad channel.
inline constexpr std::uint8_t kPadNotes[] = {37, 36, 42, 82, 40, 38, 46, 44, 48, 47, 45, 43, 49, 55, 51, 53};

inline int buttonNote(std::string_view name) {
    for (PanelButton const& b : kPanelButtons)
        if (name == b.name)
            return b.note;
    return -1;
}

// The texts in double quotes, in order.
inline std::vector<std::string> quotedTexts(std::string_view line) {
    std::vector<std::string> out;
    for (std::size_t at = line.find('"'); at != std::string_view::npos;) {
        std::size_t const end = line.find('"', at + 1);
        if (end == std::string_view::npos)
            break;
        out.emplace_back(line.substr(at + 1, end - at - 1));
        at = line.find('"', end + 1);
    }
    return out;
}

// The trail in the program's log, read as the log grows.
class Trail {
public:
    explicit Trail(std::string logPath) : path_(std::move(logPath)) {}

    // Reads the lines the log gained since the last call.
    void update() {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        offset_ += chunk.size();
        partial_ += chunk;
        for (std::size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
            line(std::string_view(partial_).substr(0, end));
            partial_.erase(0, end + 1);
        }
    }

    std::string top;  // the kind on top
    bool windowOpen = false;
    std::string window;               // its title
    std::array<std::string, 3> keys;  // the soft keys' labels last told
    bool keysFresh = false;           // told since the last screen or window
    std::uint64_t keysTold = 0;       // how many times they were told
    std::uint64_t changes = 0;        // screens and windows come and gone
    std::uint64_t panelRead = 0;      // the panel's messages the program logged as read
    std::uint64_t keysAtRead = 0;     // panelRead when the labels were last told

    // What the seed opened: the kinds, the kinds by class (and an action
    // menu's title), the windows' titles, the labelled keys pressed.
    std::set<std::string> kinds, screens, windows, presses;

    // Whether the kind (or "window <title>") came on top after the trail's change `since`,
    // however briefly: a quick load comes and goes between two reads.
    bool cameSince(std::string const& what, std::uint64_t since) const {
        for (auto it = seen_.rbegin(); it != seen_.rend() && it->change > since; ++it)
            if (it->what == what)
                return true;
        return false;
    }

private:
    struct Seen {
        std::uint64_t change;
        std::string what;
    };
    std::vector<Seen> seen_;

    void line(std::string_view text) {
        constexpr std::string_view kMark = "[orvelin] trail: ";
        if (text.find("[orvelin] mcu: ") != std::string_view::npos)
            ++panelRead;
        std::size_t const at = text.find(kMark);
        if (at == std::string_view::npos)
            return;
        text.remove_prefix(at + kMark.size());
        auto const starts = [&](std::string_view head) {
            if (text.substr(0, head.size()) != head)
                return false;
            text.remove_prefix(head.size());
            return true;
        };
        if (starts("screen ")) {
            std::size_t const blank = text.find(' ');
            top = std::string(text.substr(0, blank));
            kinds.insert(top);
            screens.insert(std::string(text));
            keysFresh = false;
            ++changes;
            seen_.push_back({changes, top});
        } else if (starts("window ")) {
            std::vector<std::string> const q = quotedTexts(text);
            if (q.empty())
                return;
            if (text.size() >= 7 && text.substr(text.size() - 7) == " closed") {
                windowOpen = false;
                window.clear();
                keysFresh = false;
            } else {
                windowOpen = true;
                window = q[0];
                windows.insert(q[0]);
                seen_.push_back({changes + 1, "window " + q[0]});
                for (std::size_t i = 0; i < 3 && i + 1 < q.size(); ++i)
                    keys[i] = q[i + 1];
                keysFresh = q.size() == 4;
                ++keysTold;
                keysAtRead = panelRead;
            }
            ++changes;
        } else if (starts("keys ")) {
            std::vector<std::string> const q = quotedTexts(text);
            if (q.size() != 3)
                return;
            for (std::size_t i = 0; i < 3; ++i)
                keys[i] = q[i];
            keysFresh = true;
            ++keysTold;
            keysAtRead = panelRead;
        } else if (starts("key ")) {
            std::vector<std::string> const q = quotedTexts(text);
            if (q.empty())
                return;
            std::size_t const on = text.find("\" on screen ");
            if (on != std::string_view::npos)
                presses.insert("\"" + q[0] + "\" on " + std::string(text.substr(on + 12)));
            else if (q.size() > 1)
                presses.insert("\"" + q[0] + "\" in \"" + q[1] + "\"");
        }
    }

    std::string path_;
    std::uint64_t offset_ = 0;
    std::string partial_;
};

// The panel's button lights as the program sends them (a value above 1 is lit).
class Lights {
public:
    explicit Lights(std::string const& fifo) : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~Lights() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Lights(Lights const&) = delete;
    Lights& operator=(Lights const&) = delete;

    void update() {
        std::uint8_t chunk[4096];
        for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, chunk, sizeof chunk)) > 0;)
            pending_.insert(pending_.end(), chunk, chunk + n);
        std::size_t at = 0;
        while (at < pending_.size()) {
            std::uint8_t const b = pending_[at];
            if (b == 0xF0) {
                // A pad's colour, skipped to its end (or to the next status byte, when the
                // program's write of it was cut short by a full pipe).
                auto const end = std::find_if(pending_.begin() + static_cast<std::ptrdiff_t>(at) + 1, pending_.end(),
                                              [](std::uint8_t c) { return c >= 0x80; });
                if (end == pending_.end())
                    break;
                at = static_cast<std::size_t>(end - pending_.begin()) + (*end == 0xF7 ? 1 : 0);
            } else if ((b & 0xF0) == 0xB0) {
                if (at + 3 > pending_.size())
                    break;
                if (lit_[pending_[at + 1] & 0x7F] != pending_[at + 2]) {
                    lit_[pending_[at + 1] & 0x7F] = pending_[at + 2];
                    ++changes;
                }
                at += 3;
            } else {
                ++at;
            }
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    bool lit(std::string_view button) const {
        int const note = buttonNote(button);
        return note >= 0 && lit_[static_cast<std::size_t>(note)] > 1;
    }
    std::uint64_t changes = 0;

private:
    int fd_;
    std::vector<std::uint8_t> pending_;
    std::array<std::uint8_t, 128> lit_{};
};

struct Errand {
    std::string name;
    std::vector<std::string> variants;
};

// Runs one errand at a time: poll() gives the panel bytes due now.
class ErrandRunner {
public:
    using Dice = std::function<int(int, int)>;  // a number in lo..hi, from the seed
    explicit ErrandRunner(Dice dice) : dice_(std::move(dice)) {}

    bool busy() const { return errand_ != nullptr; }
    std::string const& name() const { return name_; }

    void start(Errand const& e, double now) {
        errand_ = &e;
        name_ = e.name;
        variant_ = 0;
        begin(now);
    }

    // The panel bytes due at `now` (ms); `note` gets a line for the event
    // list when the errand ends or moves on to another variant. What the
    // trail says counts only once the program has read all the panel input
    // sent (`caughtUp`): it may lag behind a busy moment by seconds.
    std::vector<std::uint8_t> poll(double now, Trail const& trail, Lights const& lights, bool caughtUp,
                                   std::string& note) {
        std::string const name = name_;
        std::vector<std::uint8_t> bytes = next(now, trail, lights, caughtUp, note);
        if (!said_.empty()) {
            // What the errand pressed, for the event list.
            note = "errand " + name + " presses " + said_ + (note.empty() ? "" : "; " + note);
            said_.clear();
        }
        return bytes;
    }

    // Whatever the errand still holds, let go (when the run ends).
    std::vector<std::uint8_t> releaseAll() {
        std::vector<std::uint8_t> out;
        for (auto const& q : queue_)
            if (q.bytes.size() == 3 && (q.bytes[0] & 0xF0) == 0x80)
                out.insert(out.end(), q.bytes.begin(), q.bytes.end());
        for (std::uint8_t note : held_)
            out.insert(out.end(), {0x80, note, 0x00});
        queue_.clear();
        held_.clear();
        errand_ = nullptr;
        return out;
    }

    std::set<std::string> done, failed;

private:
    std::vector<std::uint8_t> next(double now, Trail const& trail, Lights const& lights, bool caughtUp,
                                   std::string& note) {
        if (!errand_)
            return {};
        if (!queue_.empty()) {
            if (queue_.front().at > now)
                return {};
            std::vector<std::uint8_t> bytes = std::move(queue_.front().bytes);
            queue_.pop_front();
            return bytes;
        }
        if (now < nextAt_)
            return {};
        if (!caughtUp) {
            // The time the program takes to catch up is not the step's.
            stepStart_ += now - std::max(lastPoll_, stepStart_);
            lastPoll_ = now;
            return {};
        }
        lastPoll_ = now;
        if (!pressRead_) {
            // The program has read the last press: labels told from here on show what it did.
            pressRead_ = true;
            readAtPress_ = trail.panelRead;
            readAt_ = now;
        }
        while (pos_ < words_.size()) {
            std::string const& w = words_[pos_];
            Outcome const o = step(w, now, trail, lights);
            if (o == Outcome::wait)
                return queue_.empty() ? std::vector<std::uint8_t>{} : next(now, trail, lights, caughtUp, note);
            if (o == Outcome::fail) {
                note = "errand " + name_ + ": '" + w + "' did not come (top " + trail.top +
                       (trail.windowOpen ? ", window \"" + trail.window + "\"" : std::string()) + ")";
                if (++variant_ < errand_->variants.size()) {
                    note += ", its next way";
                    begin(now);
                } else {
                    failed.insert(name_);
                    errand_ = nullptr;
                }
                return {};
            }
            ++pos_;
            stepStart_ = now;
            home_ = {};
            cycled_ = 0;
        }
        note = "errand " + name_ + ": done";
        done.insert(name_);
        errand_ = nullptr;
        return {};
    }

    enum class Outcome { next, wait, fail };
    struct Timed {
        double at;
        std::vector<std::uint8_t> bytes;
    };
    struct Home {
        int tries = 0;
        std::uint64_t trailChanges = 0, lightChanges = 0;
        double waitUntil = 0, settleUntil = 0;
        int away = 0;  // moves made away from the Main screen
    };

    void begin(double now) {
        words_.clear();
        std::string const& script = errand_->variants[variant_];
        for (std::size_t at = 0; at < script.size();) {
            std::size_t const end = std::min(script.find(' ', at), script.size());
            std::string const w = script.substr(at, end - at);
            // "<n>*<word>": the word n times.
            std::size_t const star = w.find('*');
            bool const repeated = star != std::string::npos && star > 0 && std::isdigit(static_cast<unsigned char>(w[0]));
            for (int n = repeated ? std::atoi(w.c_str()) : 1; n > 0 && !w.empty(); --n)
                words_.push_back(repeated ? w.substr(star + 1) : w);
            at = end + 1;
        }
        pos_ = 0;
        stepStart_ = now;
        nextAt_ = now;
        pressRead_ = false;
        home_ = {};
        cycled_ = 0;
        queue_.clear();
        for (std::uint8_t note : held_)
            queue_.push_back({now, {0x80, note, 0x00}});
        held_.clear();
    }

    static std::string spaced(std::string_view s) {
        std::string out(s);
        std::replace(out.begin(), out.end(), '_', ' ');
        return out;
    }

    // The word's limit in ms ("/5" after it: 5 s), and the word without it.
    static double limitOf(std::string& w) {
        std::size_t const slash = w.rfind('/');
        if (slash == std::string::npos || slash + 1 >= w.size() || w.find_first_not_of("0123456789", slash + 1) != std::string::npos)
            return 20000;
        double const s = std::atof(w.c_str() + slash + 1);
        w.erase(slash);
        return s * 1000;
    }

    // Queues a press (and its release) of a button or pad, at `at`.
    bool pressWord(std::string_view w, double& at) {
        if (w.rfind("turn", 0) == 0 && w.size() > 5) {
            bool const random = w[5] == '?';
            int steps = std::atoi(std::string(w.substr(random ? 6 : 5)).c_str());
            if (random)
                steps = dice_(0, steps);
            if (w[4] == '-')
                steps = -steps;
            steps = std::clamp(steps, -63, 63);
            queue_.push_back({at, {0xB0, 100, static_cast<std::uint8_t>(steps >= 0 ? steps : 128 + steps)}});
            at += 40;
            return true;
        }
        if (w.rfind("knob", 0) == 0 && w.size() > 6 && w[5] == '=') {
            int const k = w[4] - '0';
            int const v = std::atoi(std::string(w.substr(6)).c_str());
            if (k < 1 || k > 3 || v < 0 || v > 127)
                return false;
            queue_.push_back({at, {0xB0, static_cast<std::uint8_t>(15 + k), static_cast<std::uint8_t>(v)}});
            at += 40;
            return true;
        }
        std::vector<std::uint8_t> down, up;
        if (!bytesOf(w, down, up))
            return false;
        queue_.push_back({at, down});
        queue_.push_back({at + 50, up});
        at += 90;
        return true;
    }

    static bool bytesOf(std::string_view w, std::vector<std::uint8_t>& down, std::vector<std::uint8_t>& up) {
        if (w.rfind("pad", 0) == 0 && w.size() > 3 && w != "padfx" && w != "padbank") {
            int const pad = std::atoi(std::string(w.substr(3)).c_str());
            if (pad < 1 || pad > 16)
                return false;
            std::uint8_t const n = kPadNotes[pad - 1];
            down = {0x99, n, 100};
            up = {0x89, n, 0x00};
            return true;
        }
        int const note = buttonNote(w);
        if (note < 0)
            return false;
        down = {0x90, static_cast<std::uint8_t>(note), 0x7F};
        up = {0x80, static_cast<std::uint8_t>(note), 0x00};
        return true;
    }

    Outcome press(std::string_view w, double now) {
        if (!queuePress(w, now))
            return Outcome::fail;
        ++pos_;
        return Outcome::wait;
    }

    // Queues the word's presses; false when it names no control.
    bool queuePress(std::string_view w, double now) {
        said_ += (said_.empty() ? "" : " ") + std::string(w);
        double at = now;
        if (w.rfind("S+", 0) == 0) {
            queue_.push_back({at, {0x90, 49, 0x7F}});
            at += 40;
            if (!pressWord(w.substr(2), at))
                return false;
            queue_.push_back({at, {0x80, 49, 0x00}});
            at += 40;
        } else if (w.rfind("2x:", 0) == 0) {
            if (!pressWord(w.substr(3), at) || !pressWord(w.substr(3), at))
                return false;
        } else if (w.rfind("long:", 0) == 0) {
            std::vector<std::uint8_t> down, up;
            if (!bytesOf(w.substr(5), down, up))
                return false;
            queue_.push_back({at, down});
            queue_.push_back({at + 900, up});
            at += 950;
        } else if (w.rfind("down:", 0) == 0 || w.rfind("up:", 0) == 0) {
            bool const isDown = w[0] == 'd';
            std::vector<std::uint8_t> down, up;
            if (!bytesOf(w.substr(isDown ? 5 : 3), down, up))
                return false;
            queue_.push_back({at, isDown ? down : up});
            if (isDown)
                held_.push_back(up[1]);
            else
                held_.erase(std::remove(held_.begin(), held_.end(), up[1]), held_.end());
            at += 60;
        } else if (!pressWord(w, at)) {
            return false;
        }
        nextAt_ = at + 40;
        stepStart_ = nextAt_;
        pressRead_ = false;
        keysAtPress_ = keysTold_;
        changesAtPress_ = changes_;
        return true;
    }

    Outcome step(std::string w, double now, Trail const& trail, Lights const& lights) {
        keysTold_ = trail.keysTold;
        changes_ = trail.changes;
        double const limit = limitOf(w);
        bool const late = now - stepStart_ > limit;
        if (w == "home")
            return goHome(now, trail, lights);
        if (w.rfind("wait", 0) == 0 && w.size() > 4 && std::isdigit(static_cast<unsigned char>(w[4]))) {
            if (now - stepStart_ >= std::atof(w.c_str() + 4))
                return Outcome::next;
            return Outcome::wait;
        }
        if (w == "=nw")
            return !trail.windowOpen ? Outcome::next : late ? Outcome::fail : Outcome::wait;
        if (w.rfind("=w:", 0) == 0) {
            std::string const title = spaced(w.substr(3));
            if (trail.windowOpen && (title == "*" || trail.window == title))
                return Outcome::next;
            if (title != "*" && trail.cameSince("window " + title, changesAtPress_))
                return Outcome::next;
            return late ? Outcome::fail : Outcome::wait;
        }
        if (w.rfind("=!", 0) == 0)
            return trail.top != w.substr(2) ? Outcome::next : late ? Outcome::fail : Outcome::wait;
        if (w.rfind("=", 0) == 0)
            return trail.top == w.substr(1) || trail.cameSince(w.substr(1), changesAtPress_) ? Outcome::next
                   : late                                                                    ? Outcome::fail
                                                                                             : Outcome::wait;
        if (w.rfind("?ok:", 0) == 0) {
            std::string const title = spaced(w.substr(4));
            if (trail.windowOpen && (title == "*" || trail.window == title))
                return press("soft3", now);
            return now - stepStart_ > std::min(limit, 2500.0) ? Outcome::next : Outcome::wait;
        }
        // The labels told after the program read the last press, or a while after that when it
        // changed none. Told before it read the press (a frame painted while the program
        // lagged, or with SHIFT still held), they are the ones the press may have changed.
        bool const read = trail.keysFresh && ((trail.keysTold > keysAtPress_ && trail.keysAtRead >= readAtPress_) ||
                                              now - readAt_ > 400);
        if (w.size() > 7 && w.rfind("cycle", 0) == 0 && w[6] == ':') {
            int const key = w[5] - '1';
            if (key < 0 || key > 2)
                return Outcome::fail;
            if (!read)
                return late ? Outcome::fail : Outcome::wait;
            if (trail.keys[static_cast<std::size_t>(key)] == spaced(w.substr(7)))
                return Outcome::next;
            if (++cycled_ > 8)
                return Outcome::fail;
            queuePress("soft" + std::to_string(key + 1), now);
            return Outcome::wait;
        }
        if (w.rfind("if:", 0) == 0 || w.rfind("ifnot:", 0) == 0) {
            bool const wanted = w[2] == ':';
            std::size_t const colon = w.find(':', wanted ? 3 : 6);
            if (colon == std::string::npos)
                return Outcome::fail;
            if (!read && now - stepStart_ <= 3000)
                return Outcome::wait;
            std::string const label = spaced(w.substr(wanted ? 3 : 6, colon - (wanted ? 3 : 6)));
            bool const shown = read && std::find(trail.keys.begin(), trail.keys.end(), label) != trail.keys.end();
            return shown == wanted ? press(w.substr(colon + 1), now) : Outcome::next;
        }
        if (w.rfind("k:", 0) == 0 || w.rfind("?k:", 0) == 0) {
            bool const optional = w[0] == '?';
            std::string const label = spaced(w.substr(optional ? 3 : 2));
            if (read)
                for (int k = 0; k < 3; ++k)
                    if (trail.keys[static_cast<std::size_t>(k)] == label)
                        return press("soft" + std::to_string(k + 1), now);
            if (optional && (read || now - stepStart_ > 3000))
                return Outcome::next;
            return late ? Outcome::fail : Outcome::wait;
        }
        return press(w, now);
    }

    // One move toward the Main screen with nothing open or latched, then a
    // wait for what it changes.
    Outcome goHome(double now, Trail const& trail, Lights const& lights) {
        Home& h = home_;
        bool const changed = trail.changes != h.trailChanges || lights.changes != h.lightChanges;
        // A light that blinks changes at once: what the press did shows only
        // once the program has drawn a frame after reading it.
        if (now < h.settleUntil || (now < h.waitUntil && !changed))
            return Outcome::wait;
        if (h.tries >= 24)
            return Outcome::fail;
        std::string key;
        double wait = 1500;
        bool const progress = trail.top == "diskJob" || trail.top == "render" || trail.top == "projectLoad" ||
                              trail.top == "programLoad";
        if (trail.windowOpen) {
            auto const& k = trail.keys;
            key = trail.window == "DISCARD CHANGES" ? "soft3"
                  : !k[0].empty()                   ? "soft1"
                  : k[2] == "OK"                    ? "soft3"
                                                    : "push";
        } else if (progress && now - stepStart_ < 30000) {
            // A progress bar: SEQ does nothing meanwhile; CANCEL after a while.
            h.waitUntil = now + 500;
            h.trailChanges = trail.changes;
            h.lightChanges = lights.changes;
            return Outcome::wait;
        } else if (trail.top != "main") {
            static constexpr char const* kAway[] = {"seq", "soft1", "seq", "stop"};
            key = kAway[h.away++ % 4];
        } else if (h.tries == 0) {
            key = "seq";  // leaves a place being changed on the Main screen
            wait = 300;
        } else if (lights.lit("mute")) {
            key = "mute";
        } else if (lights.lit("noterepeat") || (trail.keysFresh && trail.keys[0] == "1/8")) {
            key = "noterepeat";
        } else if (lights.lit("16levels")) {
            key = "16levels";
        } else if (lights.lit("seqrecord")) {
            key = "stop";
        } else if (lights.lit("knobfx")) {
            key = "knobfx";  // the knobs play the Q-links, and turns change their bank, not the screen
        } else {
            return Outcome::next;
        }
        ++h.tries;
        h.trailChanges = trail.changes;
        h.lightChanges = lights.changes;
        double at = now;
        said_ += (said_.empty() ? "home:" : " home:") + key;
        pressWord(key, at);
        h.waitUntil = at + wait;
        h.settleUntil = at + 250;
        return Outcome::wait;
    }

    Dice dice_;
    Errand const* errand_ = nullptr;
    std::string name_;
    std::size_t variant_ = 0;
    std::vector<std::string> words_;
    std::size_t pos_ = 0;
    double stepStart_ = 0, nextAt_ = 0, readAt_ = 0, lastPoll_ = 0;  // readAt_: when the last press was read
    std::uint64_t keysTold_ = 0, keysAtPress_ = 0;  // the trail's count of labels told, now and at the last press
    std::uint64_t readAtPress_ = 0;  // the trail's count of panel messages read, once the last press was
    bool pressRead_ = true;
    std::uint64_t changes_ = 0, changesAtPress_ = 0;  // and of its screens and windows
    std::deque<Timed> queue_;
    std::vector<std::uint8_t> held_;  // the notes of controls held down across words
    Home home_;
    int cycled_ = 0;  // presses of a cycle word so far
    std::string said_;  // the words pressed since the last poll
};

}  // namespace orvl::test
