/*
 * Passes stop notices from posting threads to one reader through a fixed ring of 32 cells. A
 * poster claims a position, fills the cell and publishes it by its sequence number; the reader
 * prints cells in order and hands them back. The same call then drains the plug-ins' log and runs
 * their callbacks.
 */
#include "plugins/Notices.h"

#include <atomic>
#include <cstdio>

#include "platform/Log.h"
#include "plugins/ClapHost.h"

namespace orvl {

namespace {

constexpr std::uint32_t kCells = 32;

struct Cell {
    // For position pos, seq equal to pos means free, pos + 1 means filled, and pos + 32 free for
    // the next round.
    std::atomic<std::uint32_t> seq{0};
    FxPlugin const* plugin = nullptr;
    std::int32_t code = 0;
};

struct Ring {
    Cell cells[kCells];
    std::atomic<std::uint32_t> write{0};
    std::uint32_t read = 0;
    Ring() {
        for (std::uint32_t i = 0; i < kCells; ++i)
            cells[i].seq.store(i, std::memory_order_relaxed);
    }
};

Ring& ring() {
    // Never deleted, so a thread still posting while the program exits finds it intact.
    static Ring* r = new Ring;
    return *r;
}

}  // namespace

void notice::post(FxPlugin const* plugin, std::int32_t code) {
    Ring& r = ring();
    std::uint32_t pos = r.write.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = r.cells[pos % kCells];
        // The signed difference stays right when the counters wrap. With 32 notices unread, pos is
        // 32 and cell 0 holds 1, giving -31: the ring is full.
        auto const d = static_cast<std::int32_t>(cell.seq.load(std::memory_order_acquire) - pos);
        if (d == 0) {
            if (r.write.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                cell.plugin = plugin;
                cell.code = code;
                // Must come after both fields are written: the release makes them visible to the
                // reader that sees this number.
                cell.seq.store(pos + 1, std::memory_order_release);
                return;
            }
        } else if (d < 0) {
            return;
        } else {
            pos = r.write.load(std::memory_order_relaxed);
        }
    }
}

std::vector<FxNotice> printFxNotices() {
    std::vector<FxNotice> out;
    Ring& r = ring();
    for (;;) {
        Cell& cell = r.cells[r.read % kCells];
        if (cell.seq.load(std::memory_order_acquire) != r.read + 1)
            break;
        // The record is read only now, so it must outlive its notice.
        std::string const name = cell.plugin ? cell.plugin->name : "?";
        if (cell.code == notice::kFailed)
            std::fprintf(stderr, "[fx] %s failed while processing: stopped\n", name.c_str());
        else if (cell.code < 0)
            std::fprintf(stderr, "[fx] %s put out NaN: stopped\n", name.c_str());
        else
            std::fprintf(stderr, "[fx] %s uses %d%% CPU and its audio core is overloaded: stopped\n", name.c_str(),
                         cell.code);
        out.push_back({name, cell.code < 0});
        cell.seq.store(r.read + kCells, std::memory_order_release);
        ++r.read;
    }
    drainPluginLog([](char const* line) { logLine("plugin says: %s", line); });
    pumpCallbacks();
    return out;
}

}  // namespace orvl
