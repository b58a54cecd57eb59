#pragma once
// The card of a TempRoots taken away for the life of the object, in one of
// four ways: its folder renamed beside it with nothing where it was, a plain
// file where it was, (as on the unit) its mount point left behind as an
// empty folder, or another card in the slot: an empty folder put where the
// card's folder was, the card root still naming it. Only the last two tell a
// writer that checks the card from one that does not: every other way, an
// open under the card fails by itself. The last is a card that is there, and
// only its identity tells it from the one taken out.
//
// For the mount point, ORVL_EXTERNAL names a link to the card's folder and
// the card check sees it while it leads there, as the program sees the card
// while it is mounted; then the link goes and the card's folder is made again,
// empty. The card root is gone, and only what the check remembers of where it
// led says that the empty folder is the card's.
//
// Header only: it asks the card check of the files library, which the
// programs that take a card away link already.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "TempRoots.h"
#include "files/StorageRoots.h"

namespace orvl::test {

class CardAway {
public:
    enum class Away { takenOut, fileInItsPlace, mountPointLeft, anotherCard };

    explicit CardAway(TempRoots const& roots, Away away = Away::takenOut)
        : card_(roots.external()), away_(roots.base() / "card away"), link_(roots.base() / "mounted"), how_(away) {
        if (how_ == Away::mountPointLeft)
            knowThroughLink();
        std::filesystem::rename(card_, away_);
        if (how_ == Away::fileInItsPlace)
            std::ofstream(card_) << "not a folder";
        if (how_ == Away::mountPointLeft) {
            std::filesystem::remove(link_);
            std::filesystem::create_directory(card_);
        }
        if (how_ == Away::anotherCard)
            std::filesystem::create_directory(card_);
    }
    CardAway(TempRoots const& roots, bool fileInItsPlace)
        : CardAway(roots, fileInItsPlace ? Away::fileInItsPlace : Away::takenOut) {}
    ~CardAway() { back(); }
    CardAway(CardAway const&) = delete;
    CardAway& operator=(CardAway const&) = delete;

    // Nothing was made where the card was: no path there, still the plain
    // file, the mount point still an empty folder and nothing where the card
    // root's link was, or the other card still empty.
    bool asLeft() const {
        std::error_code ec;
        switch (how_) {
        case Away::takenOut:
            return !std::filesystem::exists(card_, ec);
        case Away::fileInItsPlace:
            return std::filesystem::is_regular_file(card_, ec);
        case Away::mountPointLeft:
            return std::filesystem::is_directory(card_, ec) && std::filesystem::is_empty(card_, ec) && !ec &&
                   !std::filesystem::exists(std::filesystem::symlink_status(link_, ec));
        case Away::anotherCard:
            return std::filesystem::is_directory(card_, ec) && std::filesystem::is_empty(card_, ec) && !ec;
        }
        return false;
    }

    // The card in its place again (whatever a write made there removed) and
    // ORVL_EXTERNAL naming it, as TempRoots has it; false when the card could
    // not be put back.
    bool back() {
        if (!gone_)
            return true;
        std::error_code ec;
        if (how_ == Away::mountPointLeft)
            dropLink();
        std::filesystem::remove_all(card_, ec);
        std::filesystem::rename(away_, card_, ec);
        gone_ = static_cast<bool>(ec);
        return !ec;
    }

private:
    // The card root a link to the card's folder, seen by the card check.
    void knowThroughLink() {
        std::filesystem::create_directory_symlink(card_, link_);
        setenv("ORVL_EXTERNAL", link_.c_str(), 1);
        if (storage::cardMissingFor(card_.string())) {
            dropLink();
            throw std::runtime_error("the card check does not know the card through its link");
        }
    }
    void dropLink() {
        std::error_code ec;
        std::filesystem::remove(link_, ec);
        setenv("ORVL_EXTERNAL", card_.c_str(), 1);
    }

    std::filesystem::path card_;
    std::filesystem::path away_;
    std::filesystem::path link_;  // the card root while its mount point is left
    Away how_;
    bool gone_ = true;
};

}  // namespace orvl::test
