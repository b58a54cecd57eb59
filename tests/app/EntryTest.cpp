#include "app/Entry.h"

#include <gtest/gtest.h>

#include <string>

#include "ScopedEnv.h"
#include "TempRoots.h"

namespace orvl::test {
namespace {

TEST(Entry, HomeIsOnTheCardWhenOneIsIn) {
    TempRoots roots;
    EXPECT_EQ(chooseHome().rfind(roots.external().string(), 0), 0u) << chooseHome();
    EXPECT_EQ(chooseHome().substr(chooseHome().size() - 5), "/Home");
    ScopedEnv env;
    env.set("ORVL_EXTERNAL", (roots.base() / "no-card").string());
    EXPECT_EQ(chooseHome(), roots.internal().string() + "/Orvelin/Home");
}

}  // namespace
}  // namespace orvl::test
