/*
 * Checks that workerGuard returns true for a body that ends normally, and otherwise turns the
 * exception into false and one labelled line on stderr.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/WorkerGuard.h"

namespace orvl {
namespace {

TEST(WorkerGuard, CatchesEverythingAndLogsTheLabel) {
    struct Case {
        char const* what;
        void (*body)();
        bool returned;
        char const* log;
    } const cases[] = {
        {"returns", [] {}, true, ""},
        {"standard exception", [] { throw std::runtime_error("boom"); }, false,
         "[orvelin] job: stopped by an error: boom\n"},
        {"anything else", [] { throw 7; }, false, "[orvelin] job: stopped by an error\n"},
    };
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        bool const r = workerGuard("job", c.body);
        // The empty string expected for the normal body proves that success logs nothing.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.what;
        EXPECT_EQ(r, c.returned) << c.what;
    }
}

}  // namespace
}  // namespace orvl
