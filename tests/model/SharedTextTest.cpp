#include "model/SharedText.h"

#include <gtest/gtest.h>

#include <string>

namespace orvl {
namespace {

// A large text is handed over without a copy; one with much spare room is
// copied to its size, so that a kept text never holds twice what it says.
TEST(SharedText, AdoptTakesTheBufferOnlyWhenItHoldsLittleSpareRoom) {
    struct Case {
        std::size_t size;
        std::size_t reserve;
        bool sameBuffer;
    } const cases[] = {
        {1 << 20, 1 << 20, true},
        {1 << 20, (1 << 20) + (1 << 17), true},
        {1 << 20, 1 << 21, false},
    };
    for (Case const& c : cases) {
        std::string text;
        text.reserve(c.reserve);
        text.assign(c.size, 'x');
        text[c.size / 2] = 'y';
        std::string const expected = text;
        char const* const buffer = text.data();
        SharedText const shared = SharedText::adopt(std::move(text));
        EXPECT_EQ(shared.str(), expected) << c.reserve;
        EXPECT_EQ(shared.str().data() == buffer, c.sameBuffer) << c.reserve;
        EXPECT_LT(shared.str().capacity(), c.size + c.size / 4) << c.reserve;
    }
    EXPECT_TRUE(SharedText::adopt(std::string()).isNull());
}

}  // namespace
}  // namespace orvl
