#pragma once
// A save's file operations whose n-th write of one kind is made whole, and
// then the card goes (taken out, a file in its place or its mount point left
// standing) and the write fails, as when the card is pulled while a save
// runs: what the save wrote so far is on the card, out of its reach.

#include <optional>
#include <string>

#include "CardAway.h"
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
