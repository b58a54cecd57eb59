#pragma once
// What a project save that failed as the card went left on it: the staged
// sample files it could not remove while the card was away, its temporary
// project file and the data folder it made. They go once the card is back,
// at the next sweep: the UI thread's check every few seconds while any are
// pending, or the start of the next save, whichever comes first. The record
// lives in a file on the internal storage too, so a restart after pulling
// the card does not forget them.
//
// Any thread: a disk job's save, the auto-save and the UI thread's check
// share one record under one mutex. The removals run under it, so no save
// starts in a folder while its leftovers are being removed, and no sweep
// touches a folder a save is writing into.

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace orvl {

class SaveLeftovers {
public:
    // One failed save's leftovers.
    struct Save {
        std::string folder;               // its data folder "<stem>_[ProjectData]", absolute and normal
        std::string projectFile;          // "<stem>.xpj" when its temporary beside the folder is left; else empty
        bool madeFolder = false;          // the save made the folder: it goes once nothing is in it
        std::vector<std::string> staged;  // ".orvl-stage-<n>.wav" names in the folder

        bool operator==(Save const&) const = default;
    };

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
    // No I/O: for the UI thread's check on every frame.
    bool pending() const { return pending_.load(std::memory_order_acquire); }
    // Removes what the card being there lets it of every save whose folder no
    // save is writing into. `wait` false: nothing when another thread is at the record.
    void sweep(bool wait = true);
    std::vector<Save> saves() const;
    // Tests: called as a save's files are about to be removed, under the mutex.
    std::function<void(std::string const& folder)> removingIn;

    // A save writing into `folder` for the object's life: the record is swept
    // first (the folder's own leftovers with the rest), then no sweep touches
    // the folder until the save ends.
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
    // Under the mutex.
    void sweepHeld();
    bool sweepSave(Save& save) const;
    void changed();

    mutable std::mutex mutex_;
    std::string file_;
    std::vector<Save> saves_;
    std::multiset<std::string> busy_;  // folders saves are writing into
    std::atomic<bool> pending_{false};
};

// Whether the record's names are those a save leaves and nothing else: the
// folder an absolute, normal "_[ProjectData]" folder, the staged names
// staged ones, the project file the folder's own ".xpj". Else false with why.
bool leftoversOfASave(SaveLeftovers::Save const& save, std::string* why);

// The program's record: every save's unless a test gives its own. The App
// opens its file at start.
SaveLeftovers& saveLeftovers();

}  // namespace orvl
