// The System page on fixture files under the root prefix and a host clock the
// test moves: processor loads between two samples, memory by owner, the
// temperature, the card line, the keys, and its picture against a golden.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/browse/orvl_test_screens_browse --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "ScopedEnv.h"
#include "TempRoots.h"
#include "engine/AudioLoad.h"
#include "screens/browse/SystemPage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// The fixture stands in for the App's calls.
class SystemPage : public ::testing::Test, public SystemPageCalls {
protected:
    // Points the page's file reads at the scratch folder. The members are already built when this
    // body runs, though they are declared further down, so sysroot and env are ready for use.
    SystemPage() { env.set("ORVL_SYSROOT", sysroot.path().string()); }
    // The page reads and sets the fixture's own count through these calls, so a test can assign
    // cores and see what a key made of it.
    int audioCores() override { return cores; }
    void setAudioCores(int c) override { cores = c; }
    std::uint64_t sampleBytes() override { return sampleBytes_; }
    // Writes a file under the scratch root, making its folders first and replacing older text. The
    // stream closes at the end of the statement, so a page that reads next sees the full content.
    void put(std::string const& rel, std::string const& text) {
        fs::path const p = sysroot.path() / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Four cores of counters: user nice system idle iowait irq softirq steal.
    static std::string stat(std::array<std::array<unsigned, 8>, 4> const& cpu) {
        // The summary line holds fixed nines that match none of the cores, so loads taken from it
        // instead of the per-core lines would come out wrong.
        std::string s = "cpu  9 9 9 9 9 9 9 9 0 0\n";
        for (int c = 0; c < 4; ++c) {
            auto const& v = cpu[static_cast<std::size_t>(c)];
            // Large enough: the name takes 4 characters, eight numbers of up to 10 digits with a
            // space each take 88, and the tail 5, so 97 and the closing null.
            char line[160];
            std::snprintf(line, sizeof line, "cpu%d %u %u %u %u %u %u %u %u 0 0\n", c, v[0], v[1], v[2], v[3], v[4],
                          v[5], v[6], v[7]);
            s += line;
        }
        return s + "intr 1 2 3\n";
    }

    TempRoots roots;
    TempDir sysroot;
    ScopedEnv env;
    FakeScreenHost host;
    int cores = 3;
    std::uint64_t sampleBytes_ = 0;
};

TEST_F(SystemPage, ProcessorLoadsAreTheBusyShareBetweenTwoSamples) {
    put("proc/stat", stat({{{100, 0, 100, 800, 0, 0, 0, 0},
                            {10, 10, 10, 10, 10, 10, 10, 10},
                            {0, 0, 0, 0, 0, 0, 0, 0},
                            {50, 0, 0, 50, 0, 0, 0, 0}}}));
    // The counters have to be on disk before this line, as building the page takes the first
    // sample, against which the next one is measured.
    SystemScreenA page(host, host, this);
    // 200 ms later: core 0 busy 50 of 200, core 1 idle and iowait only,
    // core 2 did not move, core 3 busy 300 of 300 (at most 1).
    put("proc/stat", stat({{{120, 0, 130, 950, 0, 0, 0, 0},
                            {10, 10, 10, 60, 60, 10, 10, 10},
                            {0, 0, 0, 0, 0, 0, 0, 0},
                            {250, 0, 100, 50, 0, 0, 0, 0}}}));
    host.nowMs += 200;
    // For core 0, user grows by 20 and system by 30, against 150 more idle: 50 of 200 is 0.25. For
    // core 1, idle and iowait grow by 50 each and neither counts as busy. Core 2 has a difference
    // of 0, which must give 0 and not a division by zero.
    page.refresh();
    EXPECT_TRUE(page.refreshed);
    EXPECT_FLOAT_EQ(page.cpuLoad[0], 0.25f);
    EXPECT_FLOAT_EQ(page.cpuLoad[1], 0.0f);
    EXPECT_FLOAT_EQ(page.cpuLoad[2], 0.0f);
    EXPECT_FLOAT_EQ(page.cpuLoad[3], 1.0f);

    // The next sample waits for more than 199 ms.
    put("proc/stat", stat({{{320, 0, 130, 950, 0, 0, 0, 0}, {}, {}, {}}}));
    // The file has already changed, but 199 ms is too soon, so the old 0.25 stays.
    host.nowMs += 199;
    page.refresh();
    EXPECT_FLOAT_EQ(page.cpuLoad[0], 0.25f);
    // Completes the 200 ms. Core 0 went from 120 to 320 in user time and nowhere else, so all of
    // the difference is busy.
    host.nowMs += 1;
    page.refresh();
    EXPECT_FLOAT_EQ(page.cpuLoad[0], 1.0f);

    // When the counters can no longer be read the load falls to 0 instead of keeping the last
    // figure.
    fs::remove(sysroot.path() / "proc/stat");
    host.nowMs += 200;
    page.refresh();
    EXPECT_FLOAT_EQ(page.cpuLoad[0], 0.0f) << "no sample, no load";
}

TEST_F(SystemPage, MemoryIsSplitSamplesFirstThenPluginsAndTheRestToTheApp) {
    // statm counts in pages, whose size depends on the machine, so the expected values are worked
    // out from the real size.
    std::uint64_t const pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    std::uint64_t const mib = 1 << 20;
    struct Case {
        char const* what;
        char const* meminfo;  // null: no file
        char const* statm;    // null: no file
        std::uint64_t samples;
        res::Memory want;
    };
    // statm's second number is 1024 pages.
    std::uint64_t const resident = 1024 * pageSize;
    // Used memory is total less available, and what the process does not hold goes to other. With
    // 4096-byte pages the first case has 4 MiB resident: 1 for samples, 3 for the app, and 48 less
    // 4, so 44, for other. Samples are capped at the resident size, so without a readable statm
    // they count as 0. Available is capped at the total, which keeps the unsigned difference from
    // wrapping. Without a usable total all fields are 0.
    Case const cases[] = {
        {"resident beyond the samples", "MemTotal: 65536 kB\nMemFree: 1 kB\nMemAvailable: 16384 kB\n",
         "9 1024 3\n", resident / 4,
         {64 * mib, resident / 4, 0, resident - resident / 4, 48 * mib - resident, 16 * mib}},
        {"samples beyond the resident size", "MemTotal: 65536 kB\nMemAvailable: 16384 kB\n", "9 1024 3\n",
         resident * 2, {64 * mib, resident, 0, 0, 48 * mib - resident, 16 * mib}},
        {"no statm", "MemTotal: 4096 kB\nMemAvailable: 1024 kB\n", nullptr, 5, {4096 * 1024, 0, 0, 0, 3 * mib, mib}},
        {"unscannable statm", "MemTotal: 4096 kB\nMemAvailable: 1024 kB\n", "x\n", 5,
         {4096 * 1024, 0, 0, 0, 3 * mib, mib}},
        {"more available than total", "MemTotal: 1024 kB\nMemAvailable: 2048 kB\n", nullptr, 0, {mib, 0, 0, 0, 0, mib}},
        {"no meminfo", nullptr, "9 1024 3\n", 5, {}},
        {"a zero total", "MemTotal: 0 kB\nMemAvailable: 5 kB\n", "9 1024 3\n", 5, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the files of the case before, so that a null entry really means no file.
        fs::remove_all(sysroot.path() / "proc");
        if (c.meminfo)
            put("proc/meminfo", c.meminfo);
        if (c.statm)
            put("proc/self/statm", c.statm);
        sampleBytes_ = c.samples;
        SystemScreenA page(host, host, this);
        page.sample();
        EXPECT_EQ(page.memory.total, c.want.total);
        EXPECT_EQ(page.memory.samples, c.want.samples);
        EXPECT_EQ(page.memory.plugins, c.want.plugins);
        EXPECT_EQ(page.memory.app, c.want.app);
        EXPECT_EQ(page.memory.other, c.want.other);
        EXPECT_EQ(page.memory.available, c.want.available);
    }
}

TEST_F(SystemPage, TheTemperatureRoundsHalfUpAndIsLeftOutWhenUnreadable) {
    struct Case {
        char const* file;  // null: no zone
        int want;
    };
    // The file gives thousandths of a degree: 45499 rounds down to 45 and 45500 up to 46. Text
    // without a number and a missing zone both give -1.
    Case const cases[] = {{"45499\n", 45}, {"45500\n", 46}, {"-", -1}, {nullptr, -1}};
    for (Case const& c : cases) {
        fs::remove_all(sysroot.path() / "sys");
        if (c.file)
            put("sys/class/thermal/thermal_zone0/temp", c.file);
        SystemScreenA page(host, host, this);
        page.sample();
        EXPECT_EQ(page.temperature, c.want) << (c.file ? c.file : "no zone");
    }
}

TEST_F(SystemPage, TheCardLineSaysNoCardOrTheFreeSpace) {
    // The path /media itself means that no card is in. A path that cannot be queried is a
    // different case and gives a question mark in place of the figure.
    EXPECT_EQ(cardFreeText("/media"), "No card");
    EXPECT_EQ(cardFreeText((roots.base() / "missing").string()), "? free");
    std::string const text = cardFreeText(roots.external().string());
    // Free space differs from machine to machine, so only the form is checked: digits, a point,
    // one decimal and the unit.
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]+\\.[0-9] GB free"))) << text;
    ScopedEnv noCard;
    // The page takes its card path from this variable, so it has to be set before the page
    // samples.
    noCard.set("ORVL_EXTERNAL", "/media");
    SystemScreenA page(host, host, this);
    page.sample();
    EXPECT_EQ(page.cardText, "No card");
}

TEST_F(SystemPage, CoresCycleAndResetPeaksAsksTheAudioSide) {
    AudioLoad& audio = res::audio();
    // The statistics are shared by the whole process and other tests raise this count too, so the
    // checks below use the difference from here.
    std::int32_t const asked = audio.resetAsked.load();
    SystemScreenA page(host, host, this);
    EXPECT_EQ(audio.resetAsked.load(), asked + 1) << "opening resets the peaks";
    // Starting from 3, the first press wraps round to 1, then the count climbs to 3 and wraps
    // again.
    int const want[] = {1, 2, 3, 1};
    cores = 3;
    for (int w : want) {
        host.editingFlag = true;
        page.softKey(1, false);
        EXPECT_EQ(cores, w);
        EXPECT_FALSE(host.editingFlag);
    }
    // The remainder of a negative number is negative in C++: -4 % 3 + 1 would give 0 cores, so a
    // plain wrap is not enough here.
    cores = -4;
    page.softKey(1, true);
    EXPECT_EQ(cores, 1) << "a negative count starts again at 1";
    page.softKey(2, false);
    // One request came from opening the page and one from the key. The core presses in between
    // added none.
    EXPECT_EQ(audio.resetAsked.load(), asked + 2);
}

TEST_F(SystemPage, ResetPeaksZeroesThemAtTheNextAudioPass) {
    AudioLoad load;
    // The peak is time used over time available: 0.009 of 0.01 is 0.9.
    load.fold(0.009, 0.009, 0.01, true);  // 90 % and a dropout
    EXPECT_NEAR(load.peak[0].load(), 0.9f, 1e-6);
    EXPECT_EQ(load.dropouts.load(), 1);
    // Resetting only raises a counter. The peaks are cleared by the next fold, so the audio side
    // stays the one that writes them.
    load.resetAsked.fetch_add(1);
    EXPECT_NEAR(load.peak[0].load(), 0.9f, 1e-6) << "nothing before the audio side's pass";
    // The reset comes before this pass is counted, so the peak becomes this pass's own 0.001 of
    // 0.01, which is 0.1, and not 0.
    load.fold(0.001, 0.001, 0.01, false);
    EXPECT_NEAR(load.peak[0].load(), 0.1f, 1e-6);
    EXPECT_EQ(load.dropouts.load(), 0);
}

// Fixed figures: the audio statistics written as the audio thread would.
void fixtureAudio(float peak0) {
    AudioLoad& a = res::audio();
    // The five shares of a core add up to its load below: 0.20, 0.10, 0.05, 0.05 and 0.02 make
    // 0.42. Change them together to keep the picture consistent.
    float const shares[3][5] = {{0.20f, 0.10f, 0.05f, 0.05f, 0.02f}, {0.30f, 0.0f, 0.10f, 0.05f, 0.0f},
                                {0.10f, 0.05f, 0.0f, 0.05f, 0.0f}};
    float const loads[3] = {0.42f, 0.45f, 0.20f};
    float const peaks[3] = {peak0, 0.50f, 0.30f};
    for (int c = 0; c < 3; ++c) {
        for (int p = 0; p < 5; ++p)
            a.share[c][p].store(shares[c][p]);
        a.load[c].store(loads[c]);
        a.peak[c].store(peaks[c]);
    }
    a.dropouts.store(2);
}

TEST_F(SystemPage, PicturesFromFixturesMatchTheirGoldens) {
    put("proc/meminfo", "MemTotal: 2097152 kB\nMemAvailable: 1048576 kB\n");
    put("proc/self/statm", "100 40960 5\n");
    put("sys/class/thermal/thermal_zone0/temp", "45500\n");
    ScopedEnv noCard;
    noCard.set("ORVL_EXTERNAL", "/media");
    // Half of the resident size set in statm above, so samples and app get equal parts: with
    // 4096-byte pages, 80 MiB each of 160.
    sampleBytes_ = std::uint64_t{40960} * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 2;
    for (int c : {3, 1}) {
        SCOPED_TRACE(c);
        cores = c;
        // The counters start again from zero for each picture. The later write adds 200 to each
        // core, of which 60, 50, 20 and 100 are busy.
        put("proc/stat", stat({{{0, 0, 0, 0, 0, 0, 0, 0}, {}, {}, {}}}));
        SystemScreenA page(host, host, this);
        fixtureAudio(0.61f);  // after the page asked for its reset
        put("proc/stat", stat({{{30, 0, 30, 140, 0, 0, 0, 0},
                                {20, 0, 30, 150, 0, 0, 0, 0},
                                {10, 0, 10, 180, 0, 0, 0, 0},
                                {60, 0, 40, 100, 0, 0, 0, 0}}}));
        juce::Image image(juce::Image::RGB, 320, 240, true);
        {
            // Lives in its own block so that drawing has ended before the image is compared.
            juce::Graphics g(image);
            page.draw(g, 320, 240, false, false);
        }
        EXPECT_TRUE(page.plugins.empty());
        EXPECT_TRUE(matchesGolden(image, "system-page-cores-" + std::to_string(c)));
    }
}

}  // namespace
}  // namespace orvl::test
