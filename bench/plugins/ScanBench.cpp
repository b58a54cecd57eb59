// Every start scans the plug-in folders again; unchanged files must cost no
// child process and no load, only their check, fingerprint and kept list.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempRoots.h"
#include "plugins/FxCatalog.h"
#include "plugins/TestCache.h"
#include "plugins/TestRunner.h"

using namespace orvl;

namespace {

// Keeps the scan's log lines off the benchmark's output.
class QuietStderr {
public:
    QuietStderr() : saved_(::dup(2)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietStderr() {
        ::dup2(saved_, 2);
        ::close(saved_);
    }

private:
    int saved_;
};

void BM_RescanUnchangedFiles(benchmark::State& state) {
    test::TempDir dir;
    std::string const folder = (dir / "FX").string();
    std::filesystem::create_directories(folder);
    std::string const plugin = std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/orvl_subject_gain.clap";
    for (int i = 0; i < state.range(0); ++i) {
        std::string const to = folder + "/plain" + std::to_string(i) + ".clap";
        std::filesystem::copy_file(plugin, to);
        std::ofstream(to, std::ios::app | std::ios::binary) << std::string(static_cast<std::size_t>(i + 1), 'x');
    }
    std::string const cache = (dir / "plugin-tests.cache").string();
    TestLimits limits = testLimits(), quick = limits;
    quick.unloadPauseMs = 0;
    setTestLimits(quick);
    QuietStderr quiet;
    setPluginTestCache(cache);
    {
        FxCatalog first(FxCatalog::Empty{});
        first.scan(folder, FxCatalog::Effect);
    }
    std::uint64_t const children = testChildrenStarted();
    for (auto _ : state) {
        setPluginTestCache(cache);  // each start reads the cache file again
        FxCatalog next(FxCatalog::Empty{});
        benchmark::DoNotOptimize(next.scan(folder, FxCatalog::Effect));
    }
    state.counters["children"] = static_cast<double>(testChildrenStarted() - children);
    setPluginTestCache("");
    setTestLimits(limits);
}
BENCHMARK(BM_RescanUnchangedFiles)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
