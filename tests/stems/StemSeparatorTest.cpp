// The separator interface and its factory, without running a network.

#include <gtest/gtest.h>

#include "StemAudio.h"

namespace orvl {
namespace {

// Checks how separators are made, loaded and refused, with no network run. The factory is given
// raw integers, and 7 and -1, which are neither of the two models' values, must come out as
// Demucs. A refusal has three signs, tested together: separate returns false, the marked outputs
// keep their marks, and the progress callback is not called.
TEST(StemSeparatorFactory, MakesEachKindUnloaded) {
    struct Case {
        int value;
        StemModel model;
    } const cases[] = {{0, StemModel::Demucs}, {1, StemModel::Spleeter}, {7, StemModel::Demucs}, {-1, StemModel::Demucs}};
    for (Case const& c : cases) {
        std::unique_ptr<StemSeparator> sep = StemSeparator::create(static_cast<StemModel>(c.value));
        ASSERT_NE(sep, nullptr) << c.value;
        EXPECT_EQ(sep->model(), c.model) << c.value;
        EXPECT_FALSE(sep->loaded()) << c.value;
        // Not loaded: refused, out untouched, and progress never asked.
        auto out = test::marked();
        int calls = 0;
        EXPECT_FALSE(sep->separate(test::music(44100, 2, 100), out, {true, true, true, true},
                                   [&](float) { return ++calls, true; }, 3))
            << c.value;
        EXPECT_TRUE(test::stillMarked(out)) << c.value;
        EXPECT_EQ(calls, 0) << c.value;
    }
}

TEST(StemSeparatorFactory, SeparatorsAreIndependent) {
    auto a = StemSeparator::create(StemModel::Spleeter);
    auto b = StemSeparator::create(StemModel::Spleeter);
    ASSERT_NE(a.get(), b.get());
    // Also shows that load takes a null error pointer.
    ASSERT_TRUE(a->load(test::tinySpleeterModelPath(), nullptr));
    EXPECT_TRUE(a->loaded());
    EXPECT_FALSE(b->loaded()) << "loading one leaves the other as it was";
    std::string error;
    // Run after a has loaded, so that state shared between the two would show up in the next
    // check.
    EXPECT_FALSE(b->load("/nonexistent/model.orvlnn", &error));
    EXPECT_TRUE(a->loaded()) << "and a failing load of the other leaves this one loaded";
}

// Two values on three channels make 2 / 3 = 0 whole frames, and zero channels make no frame
// however many values there are.
TEST(StemSeparatorFactory, InputsWithoutAWholeFrameAreRefused) {
    auto sep = test::loadedSpleeter(test::tinySpleeterModelPath());
    struct Case {
        char const* what;
        std::uint16_t channels;
        std::size_t values;
    } const cases[] = {{"no channels", 0, 8}, {"no values", 2, 0}, {"fewer values than channels", 3, 2}};
    for (Case const& c : cases) {
        SampleAudio in;
        in.channels = c.channels;
        in.data.assign(c.values, 0.5f);
        auto out = test::marked();
        int calls = 0;
        // The callback counts and then returns true, so a false result cannot come from a cancel.
        EXPECT_FALSE(sep->separate(in, out, {true, true, true, true}, [&](float) { return ++calls, true; }, 1)) << c.what;
        EXPECT_TRUE(test::stillMarked(out)) << c.what;
        EXPECT_EQ(calls, 0) << c.what;
    }
}

}  // namespace
}  // namespace orvl
