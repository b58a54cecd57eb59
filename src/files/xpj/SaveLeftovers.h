#pragma once
// What a project save that failed as the card went left on it: the staged
// sample files it could not remove while the card was away (with the
// temporaries of the one being written), its aside copies, its temporary
// project file, its preview's temporary, the data folder it made, and the
// samples of a commit it had begun. They are settled once the card that held
// them is back, at the next sweep: the UI thread's check every few seconds
// while any are pending, the start of the next save or the load of that
// project, whichever comes first. The record says where to look and on which
// card; what is put back or removed is decided from what the card shows
// (settleCutSave), so another card in the slot, or a save that went further
// than it could report, is never taken for what the record remembers.
// The record lives in a file on the internal storage too, so a restart after
// pulling the card does not forget them; an entry goes once its own card is
// seen settled, or when its data folder is seen on a card that cannot tell
// itself from another.
//
// Any thread: a disk job's save, the auto-save, a load and the UI thread's
// check share one record under one mutex. The removals run under it, so no
// save starts in a folder while its leftovers are being removed, and no sweep
// touches a folder a save or a load is at.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace orvl {

struct CutSaveLook;
class XpjFileOps;

class SaveLeftovers {
public:
    // One move of a commit begun: the sample it was for and the backup name
    // it took or would take ("" when none was seen to be needed). Only where
    // to look: the card says what became of it.
    struct Move {
        std::string target;
        std::string backup;
        bool operator==(Move const&) const = default;
    };
    // One failed save's leftovers.
    struct Save {
        std::string folder;               // its data folder "<stem>_[ProjectData]", absolute and normal
        std::string projectFile;          // "<stem>.xpj" when its temporary beside the folder may be left; else empty
        bool madeFolder = false;          // the save made the folder: it goes once nothing is in it
        std::vector<std::string> staged;  // ".orvl-stage-<n>.wav" names in the folder, with their writers' temporaries
        std::vector<std::string> asides;  // ".orvl-aside-<n>.wav" names in the folder
        std::vector<Move> moves;          // the commit's moves begun (names in the folder)
        bool preview = false;             // the preview's temporary beside the project may be left
        std::string card;                 // the card it was on (storage::cardIdentity); empty: one that cannot tell
        std::int64_t since = 0;           // when it was recorded, in seconds of the system clock

        bool operator==(Save const&) const = default;
    };

    // Bounds, so that a card that never comes back does not keep its
    // leftovers in the record for good.
    static constexpr std::size_t kMaxSaves = 64;
    static constexpr std::int64_t kKeepSeconds = 30 * 24 * 3600;

    SaveLeftovers() = default;
    SaveLeftovers(SaveLeftovers const&) = delete;
    SaveLeftovers& operator=(SaveLeftovers const&) = delete;

    // Reads the record file in place of what is held, and writes every change
    // to it from then on. A damaged or foreign file is ignored, with a log line.
    void open(std::string const& file);
    // Forgets what is held and writes no more, when `file` is the one open.
    void close(std::string const& file);

    // A failed save's leftovers, to remove once the card is back. One whose
    // names are not a save's is refused, with a log line.
    void add(Save save);
    // Seconds of the system clock; tests set their own.
    std::function<std::int64_t()> clock;
    // No I/O: for the UI thread's check on every frame.
    bool pending() const { return pending_.load(std::memory_order_acquire); }
    // Removes what the card being there lets it of every save whose folder no
    // save is writing into. `wait` false: nothing when another thread is at the record.
    void sweep(bool wait = true);
    std::vector<Save> saves() const;
    // Tests: called as a save's files are about to be removed, under the mutex.
    std::function<void(std::string const& folder)> removingIn;
    // Tests: the file operations of every settling and removal it makes (and
    // the load's); null: the plain ones. Set while no other thread is at it.
    XpjFileOps* files = nullptr;
    XpjFileOps& fileOps() const;

    // Settles a cut-off save in a data folder as the card in the slot shows it
    // (settleCutSave), unless a save or a load is at that folder: its
    // temporary and its backups are then in flight, and that one settles
    // them. False only when a cut-off save there is left unsettled.
    bool settleUnclaimed(std::string const& folder, CutSaveLook const& look);

    // A save or a load at `folder` for the object's life: the record is swept
    // first, then no sweep touches the folder (by any spelling) until it ends.
    class Claim {
    public:
        Claim(SaveLeftovers& record, std::string folder);
        ~Claim();
        Claim(Claim const&) = delete;
        Claim& operator=(Claim const&) = delete;

    private:
        SaveLeftovers& record_;
        std::string folder_;
    };

private:
    enum class Swept { kept, done, dropped };
    // Under the mutex.
    void sweepHeld();
    Swept sweepSave(Save& save) const;
    void changed();
    std::int64_t now() const;

    mutable std::mutex mutex_;
    std::string file_;
    std::vector<Save> saves_;
    std::multiset<std::string> busy_;  // folders saves and loads are at, in one spelling
    std::atomic<bool> pending_{false};
};

// Whether the record's names are those a save leaves and nothing else: the
// folder an absolute, normal "_[ProjectData]" folder inside the storage
// roots, the staged and aside names those of a save, the moves a sample's
// ".wav" and its backup, the project file the folder's own ".xpj" (needed by
// moves and the preview). Else false with why.
bool leftoversOfASave(SaveLeftovers::Save const& save, std::string* why);

// The program's record: every save's unless a test gives its own. The App
// opens its file at start.
SaveLeftovers& saveLeftovers();

}  // namespace orvl
