// A save looks up the stock copies' defaults in the plug-in catalogue on its
// own thread while the UI thread goes on tidying the catalogue.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjSaveFixture.h"
#include "fx/stock/StockFx.h"
#include "plugins/FxCatalog.h"

namespace orvl {
namespace {

class XpjExportCatalogThreads : public test::SaveFixture {};

TEST_F(XpjExportCatalogThreads, ASaveBesideUnloadsAndLookups) {
    FxCatalog& catalog = FxCatalog::get();  // built on this thread, as the App does at start-up
    Project p;
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    for (int i = 0; i < 8; ++i)
        kit.pads[static_cast<std::size_t>(i)].fx[0] = stockfx::slotFor(stockfx::copies()[static_cast<std::size_t>(i) * 9], {});
    p.mainFx[0] = stockfx::slotFor(*stockfx::byStockName("LP Filter"), {0.5f});
    Sequence& s = p.addSequence("S");
    Track t;
    t.name = "Kit";
    t.program = kit.id;
    s.tracks.push_back(t);
    for (int i = 0; i < 4; ++i)
        p.channels[static_cast<std::size_t>(i)].fx[1] = stockfx::slotFor(*stockfx::byStockName("Delay Mono"), {});

    AudioPool pool;
    std::atomic<bool> done{false};
    bool ok = false;
    std::string error;
    std::thread saver([&, copy = p] {
        for (int round = 0; round < 3 && (round == 0 || ok); ++round)
            ok = exportXpj(copy, pool, xpj(), &error, nullptr, {}, nullptr);
        done.store(true);
    });
    std::size_t looked = 0;
    while (!done.load()) {
        catalog.unloadIdle();
        catalog.dropUnusedFiles();
        looked += catalog.find("orvelin.vintage") != nullptr;
        std::this_thread::yield();
    }
    saver.join();
    ASSERT_TRUE(ok) << error;
    EXPECT_GT(looked, 0u);
}

}  // namespace
}  // namespace orvl
