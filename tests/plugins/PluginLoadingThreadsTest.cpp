/*
 * Checks that several threads asking for one plug-in at the same time load its file once, and that
 * only the catalogue's thread gets the catalogue instance. It goes from racing first uses to the
 * instance made on this thread, then to running instances made on others. The fixture's counters
 * of inits, live instances and breaches show the outcome.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugins/ClapFx.h"
#include "plugins/FxCatalog.h"

using namespace orvl;

TEST(PluginLoadingThreads, ConcurrentFirstUsesLoadOnceAndOnlyTheCatalogueThreadMakesItsInstance) {
    std::string const path = std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/orvl_fixture_strict.clap";
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    int const* inits = static_cast<int*>(::dlsym(handle, "fixture_entry_inits"));
    int const* live = static_cast<int*>(::dlsym(handle, "fixture_live"));
    int const* breaches = static_cast<int*>(::dlsym(handle, "fixture_breaches"));
    // The fixture is used in place, not as a fresh copy, so the process may have initialised it
    // before; later checks count from here.
    int const initsBefore = *inits;
    FxCatalog::get();  // this thread is the catalogue's

    FxCatalog cat{FxCatalog::Empty{}};
    auto rec = std::make_unique<FxPlugin>();
    rec->id = rec->name = "test.strict.mono";
    rec->path = path;
    FxPlugin& plugin = *rec;
    cat.effects.push_back(std::move(rec));

    // Other threads (offline renders) need only the file's factory: one load,
    // shared, and no catalogue instance, whose one main thread is this one.
    std::vector<clap_plugin_factory_t const*> factories(4, nullptr);
    std::vector<clap_plugin_t const*> instances(4, nullptr);
    std::vector<std::thread> users;
    // Each thread writes only its own element of vectors that never change size, so the results
    // need no lock. The index is captured by value because the loop goes on changing it.
    for (std::size_t i = 0; i < factories.size(); ++i)
        users.emplace_back([&, i] {
            factories[i] = plugin.loadFactory();
            instances[i] = plugin.inst();
        });
    for (auto& t : users)
        t.join();
    ASSERT_NE(factories[0], nullptr);
    for (std::size_t i = 0; i < factories.size(); ++i) {
        EXPECT_EQ(factories[i], factories[0]);
        EXPECT_EQ(instances[i], nullptr);
    }
    EXPECT_EQ(*inits, initsBefore + 1);
    EXPECT_EQ(*live, 0);
    ASSERT_NE(plugin.inst(), nullptr);
    EXPECT_EQ(plugin.inst(), plugin.inst());
    EXPECT_EQ(*live, 1);

    // Running instances made and dropped on other threads keep the count right.
    std::vector<std::thread> makers;
    for (int i = 0; i < 3; ++i)
        makers.emplace_back([&] {
            // Destroyed when the thread's function ends, so after the joins no user is left and
            // the catalogue's instance is the only live one.
            auto fx = ClapFx::create(plugin, 48000, 64);
            EXPECT_NE(fx, nullptr);
        });
    for (auto& t : makers)
        t.join();
    EXPECT_EQ(plugin.users.load(), 0);
    EXPECT_EQ(*live, 1);
    EXPECT_EQ(*inits, initsBefore + 1);
    EXPECT_EQ(*breaches, 0) << static_cast<char const*>(::dlsym(handle, "fixture_last_breach"));
    ::dlclose(handle);
}
