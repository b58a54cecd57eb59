// The UI thread edits, copies and drops projects while another thread reads
// a published copy that shares their lists.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "AllocGuard.h"
#include "Fixtures.h"

namespace orvl {
namespace {

// Every edit sets a whole list to one value; a reader that sees two values in
// one list saw part of an edit.
bool wholeEdits(Project const& p) {
    for (Sequence const& s : p.sequences)
        for (Track const& t : s.tracks)
            for (NoteEvent const& n : t.events)
                if (n.v != t.events.front().v)
                    return false;
    for (Program const& program : p.programs)
        for (Pad const& pad : program.pads)
            if (pad.level != program.pads.front().level)
                return false;
    return true;
}

TEST(SharedListThreads, ReadersOfAPublishedCopySeeWholeEditsAndAllocateNothing) {
    Project ui = test::largeProject({2, 2, 4, 200});
    std::vector<std::unique_ptr<Project>> published;
    published.push_back(std::make_unique<Project>(ui));
    std::atomic<Project const*> latest{published.back().get()};
    std::atomic<Project const*> reading{nullptr};  // the copy the reader holds
    std::atomic<bool> stop{false};
    std::atomic<int> partial{0};
    std::atomic<int> reads{0};
    std::size_t readerAllocations = 0;

    std::thread reader([&] {
        test::AllocGuard guard;
        while (!stop.load()) {
            Project const* p = nullptr;
            do {
                p = latest.load();
                reading.store(p);
            } while (p != latest.load());
            if (!wholeEdits(*p))
                ++partial;
            ++reads;
        }
        reading.store(nullptr);
        readerAllocations = guard.count();
    });

    for (int round = 1; round <= 300; ++round) {
        Track& t = ui.sequences[static_cast<std::size_t>(round) % 2].tracks[static_cast<std::size_t>(round) % 4];
        for (NoteEvent& n : t.events)
            n.v = static_cast<std::uint8_t>(round % 127 + 1);
        for (Pad& pad : ui.programs[static_cast<std::size_t>(round) % 2].pads)
            pad.level = static_cast<float>(round) / 300.0f;
        {
            Project scratch = ui;  // an undo snapshot or a save job, edited and dropped
            scratch.sequences[0].tracks[0].events.erase(scratch.sequences[0].tracks[0].events.begin());
        }
        published.push_back(std::make_unique<Project>(ui));
        latest.store(published.back().get());
        // Retire every copy but the newest and the one being read.
        Project const* held = reading.load();
        std::erase_if(published, [&](std::unique_ptr<Project> const& c) {
            return c.get() != latest.load() && c.get() != held;
        });
    }
    while (reads.load() < 50)
        std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(partial.load(), 0);
    EXPECT_EQ(readerAllocations, 0u);
    EXPECT_LE(published.size(), 2u);
}

}  // namespace
}  // namespace orvl
