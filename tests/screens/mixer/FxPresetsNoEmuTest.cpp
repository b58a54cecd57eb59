// Reading a preset file at the size limit: 64 MiB, slow under emulation.

#include <gtest/gtest.h>

#include "PresetsFixture.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::PresetsFixture;

TEST(FxPresets, TheSizeLimitIsSixtyFourMegabytes) {
    PresetsFixture f;
    // A preset followed by zeros up to the size: read whole at the limit, refused one byte past it.
    for (std::uintmax_t size : {FxPresetsScreenA::kMaxPresetBytes, FxPresetsScreenA::kMaxPresetBytes + 1}) {
        std::string const path = f.file("Big", "1 77\n");
        fs::resize_file(path, size);  // sparse
        FxPresetsScreenA* s = f.open();
        f.focusOn("Big");
        f.host.log.clear();
        bool const fits = size <= FxPresetsScreenA::kMaxPresetBytes;
        EXPECT_EQ(s->loadFocused(), fits) << size;
        EXPECT_EQ(f.value(1), fits ? 77 : 50);
        EXPECT_EQ(f.logged("message PRESET / the file is too large for a preset"), !fits);
        f.host.popScreen();  // the preview is undone
        EXPECT_EQ(f.value(1), 50);
    }
}

}  // namespace
}  // namespace orvl
