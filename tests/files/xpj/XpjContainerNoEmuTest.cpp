/*
 * Writes gzip project files whose decompressed size is exactly one byte over the reader's default
 * limit and then exactly at it, and checks that the first is refused with an error and the second
 * is read whole.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "TempRoots.h"
#include "files/xpj/XpjContainer.h"

namespace orvl {
namespace {

// A gzip file of `bytes` decompressed bytes: a small document padded with spaces.
bool writePadded(std::string const& path, std::size_t bytes) {
    gzFile f = gzopen(path.c_str(), "wb1");
    if (!f)
        return false;
    std::string const head = "ACVS\n{\"data\":{}}";
    bool ok = gzwrite(f, head.data(), static_cast<unsigned>(head.size())) == static_cast<int>(head.size());
    std::string const pad(1 << 20, ' ');
    // bytes must be at least head.size(), 16, or the unsigned subtraction wraps.
    for (std::size_t left = bytes - head.size(); ok && left > 0;) {
        unsigned const n = static_cast<unsigned>(std::min(left, pad.size()));
        ok = gzwrite(f, pad.data(), n) == static_cast<int>(n);
        left -= n;
    }
    // gzclose comes first so the file is closed even after a failed write; it also reports errors
    // from the last flush.
    return gzclose(f) == Z_OK && ok;
}

TEST(XpjContainerLimit, TheRealLimitTakes512MiBAndNotOneByteMore) {
    test::TempDir dir;
    std::string const path = (dir / "big.xpj").string();
    std::string error;
    ASSERT_TRUE(writePadded(path, kXpjMaxText + 1));
    EXPECT_EQ(readXpjText(path, &error).size(), 0u);
    EXPECT_EQ(error, "project file too large");
    ASSERT_TRUE(writePadded(path, kXpjMaxText));
    error.clear();
    EXPECT_EQ(readXpjText(path, &error).size(), kXpjMaxText);
    EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace orvl
