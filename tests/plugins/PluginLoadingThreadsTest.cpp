#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugins/ClapFx.h"
#include "plugins/FxCatalog.h"

using namespace orvl;

TEST(PluginLoadingThreads, ConcurrentFirstUsesLoadOnceAndShareTheInstance) {
    std::string const path = std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/orvl_fixture_strict.clap";
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    int const* inits = static_cast<int*>(::dlsym(handle, "fixture_entry_inits"));
    int const* live = static_cast<int*>(::dlsym(handle, "fixture_live"));
    int const* breaches = static_cast<int*>(::dlsym(handle, "fixture_breaches"));
    int const initsBefore = *inits;

    FxCatalog cat{FxCatalog::Empty{}};
    auto rec = std::make_unique<FxPlugin>();
    rec->id = rec->name = "test.strict.mono";
    rec->path = path;
    FxPlugin& plugin = *rec;
    cat.effects.push_back(std::move(rec));

    std::vector<clap_plugin_t const*> seen(4, nullptr);
    std::vector<std::thread> users;
    for (std::size_t i = 0; i < seen.size(); ++i)
        users.emplace_back([&, i] { seen[i] = plugin.inst(); });
    for (auto& t : users)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    for (auto const* s : seen)
        EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(*inits, initsBefore + 1);
    EXPECT_EQ(*live, 1);

    // Running instances made and dropped on other threads keep the count right.
    std::vector<std::thread> makers;
    for (int i = 0; i < 3; ++i)
        makers.emplace_back([&] {
            auto fx = ClapFx::create(plugin, 48000, 64);
            EXPECT_NE(fx, nullptr);
        });
    for (auto& t : makers)
        t.join();
    EXPECT_EQ(plugin.users.load(), 0);
    EXPECT_EQ(*live, 1);
    EXPECT_EQ(*breaches, 0) << static_cast<char const*>(::dlsym(handle, "fixture_last_breach"));
    ::dlclose(handle);
}
