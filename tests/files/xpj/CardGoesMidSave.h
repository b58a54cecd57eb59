#pragma once
// A save's file operations whose n-th write of one kind is made whole, and
// then the card goes (taken out, a file in its place, its mount point left
// standing or another card put in) and the write fails, as when the card is
// pulled while a save runs: what the save wrote so far is on the card, out
// of its reach. `saidDone`: the write is reported done, and the save's next
// steps meet the card gone by themselves.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "CardAway.h"
#include "files/SafeWrite.h"
#include "files/xpj/XpjFiles.h"

namespace orvl::test {

class CardGoesMidSave final : public XpjFileOps {
public:
    enum class At { sample, projectFile, folder, removal };

    CardGoesMidSave(TempRoots const& roots, CardAway::Away how, At at, int nth, bool saidDone = false)
        : roots_(roots), how_(how), at_(at), nth_(nth), saidDone_(saidDone) {}

    bool writeSample(Sample const& s, SampleAudio const& a, std::string const& p, std::string const* src) override {
        return XpjFileOps::writeSample(s, a, p, src) && (!goes(At::sample) || saidDone_);
    }
    bool writeProjectFile(std::string const& path, XpjTextMaker const& make) override {
        return XpjFileOps::writeProjectFile(path, make) && (!goes(At::projectFile) || saidDone_);
    }
    bool makeFolders(std::string const& folder, std::error_code& ec) override {
        return XpjFileOps::makeFolders(folder, ec) && (!goes(At::folder) || saidDone_);
    }
    Removal remove(std::string const& path) override {
        Removal const r = XpjFileOps::remove(path);
        return r != Removal::failed && goes(At::removal) && !saidDone_ ? Removal::failed : r;
    }

    std::optional<CardAway> away;  // the card, once it went
    std::function<void()> gone;    // called once it went: what the other card in the slot holds

private:
    bool goes(At at) {
        if (at != at_ || ++count_ != nth_ || away)
            return false;
        away.emplace(roots_, how_);
        if (gone)
            gone();
        return true;
    }

    TempRoots const& roots_;
    CardAway::Away how_;
    At at_;
    int nth_;
    bool saidDone_;
    int count_ = 0;
};

// A save's file operations whose looks at the paths `at` takes find the card
// away (in the way given) for that look alone, as a loose contact does: every
// such look, or only the nth.
class CardAwayAtLooks final : public XpjFileOps {
public:
    using Which = std::function<bool(std::string const& path)>;
    CardAwayAtLooks(TempRoots const& roots, CardAway::Away how, Which at, int nth = 0)
        : roots_(roots), how_(how), at_(std::move(at)), nth_(nth) {}
    Seen seen(std::string const& path) override {
        if (!at_(path) || (nth_ != 0 && ++looks_ != nth_))
            return XpjFileOps::seen(path);
        CardAway away(roots_, how_);
        return XpjFileOps::seen(path);
    }

private:
    TempRoots const& roots_;
    CardAway::Away how_;
    Which at_;
    int nth_;
    int looks_ = 0;
};

}  // namespace orvl::test

namespace orvl::test {

// A save's file operations taken apart into the steps the card sees (each
// look, listing, write, sync, rename, removal and folder made or removed; a
// written file in two: its temporary half written, then whole under its
// name), the card going at the k-th (from 1) in one of the ways a card goes.
// Every step after the card went finds it away. `steps` counts them: a save
// it never cut tells how many steps a whole save has. A look reported failed
// sees no card when the card is away, and nothing it can tell when it is
// there.
class CardGoesAtStep final : public XpjFileOps {
public:
    enum class Way {
        reachedFailed,   // the step reached the card and is reported failed (a card pulled as it happens)
        reachedDone,     // the step reached the card and is reported done; the card goes right after
        neverReached,    // the step never reached the card and is reported failed
        failedThenGoes,  // reached and reported failed with the card still there; it goes at the next step
        bounces,         // reached and reported done, the card away a moment (back before the next
                         // step, a loose contact) and gone for good at the step after that
        bouncesBack,     // reached and reported done, the card away a moment, then back for good
        failedBounces,   // reached and reported failed, the card away a moment, then back for good
    };

    CardGoesAtStep(TempRoots const& roots, CardAway::Away how, int k, std::filesystem::path scratch,
                   Way way = Way::reachedFailed)
        : roots_(roots), how_(how), k_(k), way_(way), scratch_(std::move(scratch)) {}

    bool rename(std::string const& from, std::string const& to) override {
        return step("rename " + name(from) + " " + name(to), [&] { return XpjFileOps::rename(from, to); });
    }
    Removal remove(std::string const& path) override {
        Removal r = Removal::failed;
        bool const done = step("remove " + name(path), [&] {
            r = XpjFileOps::remove(path);
            return r != Removal::failed;
        });
        return done ? r : Removal::failed;
    }
    void sync(std::string const&) override {
        step("sync", [] { return true; });  // nothing to flush in a scratch folder; a step all the same
    }
    bool makeFolders(std::string const& folder, std::error_code& ec) override {
        if (gone()) {
            ec = std::make_error_code(std::errc::no_such_device);
            return false;
        }
        std::error_code made;
        if (step("make " + name(folder), [&] { return XpjFileOps::makeFolders(folder, made); }))
            return true;
        ec = made ? made : std::make_error_code(std::errc::io_error);
        return false;
    }
    bool removeFolder(std::string const& folder) override {
        return step("remove folder " + name(folder), [&] { return XpjFileOps::removeFolder(folder); });
    }
    bool removeAll(std::string const& path) override {
        return step("remove all " + name(path), [&] { return XpjFileOps::removeAll(path); });
    }
    Seen seen(std::string const& path) override {
        Seen seen = Seen::noCard;
        if (!step("look " + name(path), [&] {
                seen = XpjFileOps::seen(path);
                return true;
            }))
            return away ? Seen::noCard : Seen::unknown;
        return seen;
    }
    bool list(std::string const& folder, std::vector<FolderEntry>& entries) override {
        return step("list " + name(folder), [&] { return XpjFileOps::list(folder, entries); });
    }
    bool copy(std::string const& from, std::string const& to) override {
        return step("copy " + name(from) + " " + name(to), [&] {
                   std::error_code ec;
                   std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
                   return !ec;
               }) &&
               step("sync " + name(to), [] { return true; });  // its sync
    }
    bool writeSample(Sample const& s, SampleAudio const& a, std::string const& path, std::string const* src) override {
        if (gone())
            return false;
        // Made in the scratch folder by the program's own writer, whose
        // temporary's name it takes on the card.
        std::string const made = (scratch_ / "sample.wav").string();
        std::string temp;
        tempOpenedHook() = [&](std::string const& t) { temp = t; };
        bool const wrote = XpjFileOps::writeSample(s, a, made, src);
        tempOpenedHook() = nullptr;
        std::string const suffix = temp.size() > made.size() ? temp.substr(made.size()) : std::string(".part");
        return wrote && land(made, path, tempPathFor(path, suffix));
    }
    bool convertSnd(std::string const& from, std::string const& to) override {
        std::string const made = (scratch_ / "converted.wav").string();
        return !gone() && XpjFileOps::convertSnd(from, made) && land(made, to, tempPathFor(to, ".part"));
    }
    bool writeProjectFile(std::string const& path, XpjTextMaker const& make) override {
        std::string const made = (scratch_ / "project.xpj").string();
        return !gone() && XpjFileOps::writeProjectFile(made, make) && land(made, path, path);
    }

    int steps = 0;
    std::optional<CardAway> away;  // the card, once it went (for good)
    std::vector<std::string> temporaries;  // the writers' temporaries made on the card
    // Every step tried while the card was there, in order ("rename A.wav
    // A.wav.orvl-old", "remove x", "sync", "write x half", "write x", ...).
    std::vector<std::string> log;

private:
    // A file made in the scratch folder reaches `path` as its writer writes
    // it: half of it in `temp`, then whole under `path`.
    bool land(std::string const& made, std::string const& path, std::string const& temp) {
        std::ifstream in(made, std::ios::binary);
        std::string const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (temp != path)
            temporaries.push_back(std::filesystem::path(temp).filename().string());
        return step("write " + name(temp) + " half", [&] { return static_cast<bool>(std::ofstream(temp, std::ios::binary) << bytes.substr(0, bytes.size() / 2)); }) &&
               step("write " + name(path), [&] {
                   if (temp == path)
                       return static_cast<bool>(std::ofstream(path, std::ios::binary) << bytes);
                   std::error_code ec;
                   std::ofstream(temp, std::ios::binary) << bytes;
                   std::filesystem::rename(temp, path, ec);
                   return !ec;
               });
    }
    // One step: whether it is reported done. `act` does it and says whether it held.
    template <class Act>
    bool step(std::string what, Act&& act) {
        if (gone())
            return false;
        ++steps;
        log.push_back(std::move(what));
        if (way_ == Way::bounces && steps == k_ + 2) {
            act();  // reached the card, reported failed as it went
            goes();
            return false;
        }
        bool const cutHere = steps == k_;
        if ((cutHere && way_ == Way::neverReached) || (steps == k_ + 1 && way_ == Way::failedThenGoes)) {
            goes();
            return false;
        }
        bool const held = act();
        if (!cutHere)
            return held;
        if (way_ == Way::failedThenGoes)
            return false;
        goes();
        return (way_ == Way::reachedDone || way_ == Way::bounces || way_ == Way::bouncesBack) && held;
    }
    void goes() { away.emplace(roots_, how_); }
    // Whether the card is away as the next step begins.
    bool gone() {
        bool const momentary = way_ == Way::bounces || way_ == Way::bouncesBack || way_ == Way::failedBounces;
        if (away && momentary && steps == k_) {
            away->back();  // only the looks between the two steps found it away
            away.reset();
        }
        return away.has_value();
    }
    static std::string name(std::string const& path) { return std::filesystem::path(path).filename().string(); }

    TempRoots const& roots_;
    CardAway::Away how_;
    int k_;
    Way way_;
    std::filesystem::path scratch_;
};

}  // namespace orvl::test
