#pragma once
// A save's file operations whose n-th write of one kind is made whole, and
// then the card goes (taken out, a file in its place or its mount point left
// standing) and the write fails, as when the card is pulled while a save
// runs: what the save wrote so far is on the card, out of its reach.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "CardAway.h"
#include "files/SafeWrite.h"
#include "files/xpj/XpjFiles.h"

namespace orvl::test {

class CardGoesMidSave final : public XpjFileOps {
public:
    enum class At { sample, projectFile };

    CardGoesMidSave(TempRoots const& roots, CardAway::Away how, At at, int nth)
        : roots_(roots), how_(how), at_(at), nth_(nth) {}

    bool writeSample(Sample const& s, SampleAudio const& a, std::string const& p, std::string const* src) override {
        return XpjFileOps::writeSample(s, a, p, src) && !goes(At::sample);
    }
    bool writeProjectFile(std::string const& path, XpjTextMaker const& make) override {
        return XpjFileOps::writeProjectFile(path, make) && !goes(At::projectFile);
    }

    std::optional<CardAway> away;  // the card, once it went

private:
    bool goes(At at) {
        if (at != at_ || ++count_ != nth_ || away)
            return false;
        away.emplace(roots_, how_);
        return true;
    }

    TempRoots const& roots_;
    CardAway::Away how_;
    At at_;
    int nth_;
    int count_ = 0;
};

}  // namespace orvl::test

namespace orvl::test {

// A save's file operations taken apart into the steps the card sees (each
// write, sync, rename, removal and folder made; a written file in two: its
// temporary half written, then whole under its name), the card going right
// after the k-th (from 1): that step reached the card, and is reported
// failed, as a card pulled while it happens leaves it. Every step after it
// finds the card away. `steps` counts them: a save it never cut tells how
// many steps a whole save has.
class CardGoesAtStep final : public XpjFileOps {
public:
    CardGoesAtStep(TempRoots const& roots, CardAway::Away how, int k, std::filesystem::path scratch)
        : roots_(roots), how_(how), k_(k), scratch_(std::move(scratch)) {}

    bool rename(std::string const& from, std::string const& to) override {
        if (away)
            return XpjFileOps::rename(from, to);
        bool const ok = XpjFileOps::rename(from, to);
        return !goes() && ok;
    }
    Removal remove(std::string const& path) override {
        if (away)
            return XpjFileOps::remove(path);
        Removal const r = XpjFileOps::remove(path);
        return goes() ? Removal::failed : r;
    }
    void sync(std::string const&) override {
        if (!away)
            goes();  // nothing to flush in a scratch folder; a step all the same
    }
    bool makeFolders(std::string const& folder, std::error_code& ec) override {
        if (away) {
            ec = std::make_error_code(std::errc::no_such_device);
            return false;
        }
        bool const ok = XpjFileOps::makeFolders(folder, ec);
        if (!goes())
            return ok;
        ec = std::make_error_code(std::errc::io_error);
        return false;
    }
    bool copy(std::string const& from, std::string const& to) override {
        if (away)
            return false;
        std::error_code ec;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
        if (goes() || ec)
            return false;
        return !goes();  // its sync
    }
    bool writeSample(Sample const& s, SampleAudio const& a, std::string const& path, std::string const* src) override {
        std::string const made = (scratch_ / "sample.wav").string();
        return !away && XpjFileOps::writeSample(s, a, made, src) && land(made, path, tempPathFor(path, ".part"));
    }
    bool convertSnd(std::string const& from, std::string const& to) override {
        std::string const made = (scratch_ / "converted.wav").string();
        return !away && XpjFileOps::convertSnd(from, made) && land(made, to, tempPathFor(to, ".part"));
    }
    bool writeProjectFile(std::string const& path, XpjTextMaker const& make) override {
        std::string const made = (scratch_ / "project.xpj").string();
        return !away && XpjFileOps::writeProjectFile(made, make) && land(made, path, path);
    }

    int steps = 0;
    std::optional<CardAway> away;  // the card, once it went

private:
    // A file made in the scratch folder reaches `path` as its writer writes
    // it: half of it in `temp`, then whole under `path`.
    bool land(std::string const& made, std::string const& path, std::string const& temp) {
        std::ifstream in(made, std::ios::binary);
        std::string const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::ofstream(temp, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        if (goes())
            return false;
        std::error_code ec;
        if (temp == path) {
            std::ofstream(path, std::ios::binary) << bytes;
        } else {
            std::ofstream(temp, std::ios::binary) << bytes;
            std::filesystem::rename(temp, path, ec);
        }
        return !goes() && !ec;
    }
    // Counts a step that reached the card; true when the card goes after it.
    bool goes() {
        if (away)
            return true;
        if (++steps != k_)
            return false;
        away.emplace(roots_, how_);
        return true;
    }

    TempRoots const& roots_;
    CardAway::Away how_;
    int k_;
    std::filesystem::path scratch_;
};

}  // namespace orvl::test
