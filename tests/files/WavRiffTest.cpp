/*
 * Walks small RIFF images with RiffCursor and turns each chunk into text, so that identifiers,
 * declared sizes, body offsets and bytes present can be compared as one string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempRoots.h"
#include "WavFixture.h"
#include "files/InFile.h"
#include "files/WavRiff.h"

namespace orvl {
namespace {

using test::Bytes;
using test::WavBuilder;
using wav_detail::RiffChunk;
using wav_detail::RiffCursor;

// Each chunk as "id:size@body/present", in walk order.
std::string walk(std::string const& path) {
    InFile file(path);
    std::int64_t const size = file.size();
    RiffCursor cursor(file, static_cast<std::uint64_t>(size));
    std::string out;
    RiffChunk c;
    while (cursor.next(c)) {
        if (!out.empty())
            out += ' ';
        out += std::string(reinterpret_cast<char const*>(c.id), 4) + ':' + std::to_string(c.size) + '@' +
               std::to_string(c.bodyAt) + '/' + std::to_string(c.present);
    }
    // Ending at the file size is a normal stop, even after half a header, and must not be told as
    // a read failure.
    EXPECT_FALSE(cursor.failed()) << path;
    return out;
}

// The first body is at 12 + 8 = 20. Three bytes and a pad byte put the next header at 24 and its
// body at 32; the cut file ends at 38, so 6 of the 1000 declared bytes are present. The huge size
// swallows its own 2 bytes and the 8 of the next header, hence 10.
TEST(RiffCursor, WalksByDeclaredSizesAndStopsAtTheFileSize) {
    test::TempDir dir;
    Bytes cutHeader = WavBuilder().chunk("a   ", {1, 2}).bytes();
    cutHeader.insert(cutHeader.end(), {'b', ' ', ' ', ' ', 9});
    Bytes cutBody = WavBuilder().chunk("a   ", {1, 2, 3}).chunk("data", Bytes(10, 0), 1000).bytes();
    cutBody.resize(cutBody.size() - 4);
    struct Case {
        char const* name;
        Bytes file;
        char const* want;
    } const cases[] = {
        {"odd bodies skip their pad byte", WavBuilder().chunk("odd ", {1, 2, 3}).chunk("next", {4}).bytes(),
         "odd :3@20/3 next:1@32/1"},
        {"a body declared past the end", cutBody, "a   :3@20/3 data:1000@32/6"},
        {"half a header after the last chunk", cutHeader, "a   :2@20/2"},
        {"a size of nearly 4 GB hides what follows", WavBuilder().chunk("big ", {1, 2}, 0xFFFFFFFFu).chunk("lost", {}).bytes(),
         "big :4294967295@20/10"},
        {"nothing after the head", WavBuilder().bytes(), ""},
    };
    int n = 0;
    for (auto const& c : cases)
        EXPECT_EQ(walk(WavBuilder::writeBytes(dir / (std::to_string(n++) + ".wav"), c.file)), c.want) << c.name;
}

}  // namespace
}  // namespace orvl
