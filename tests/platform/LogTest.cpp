/*
 * Checks that a log line comes out as prefix, formatted text and newline, whether it is returned
 * as a string, written to a stream, passed to a callback or sent to stderr. A second test checks
 * that a short line to a stream needs no heap memory.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AllocGuard.h"

namespace {

// Everything written to the stream so far.
std::string contents(std::FILE* stream) {
    // A stream must be flushed or repositioned between writing and reading.
    std::fflush(stream);
    std::rewind(stream);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, stream)) > 0;)
        out.append(buf, n);
    return out;
}

// Every way out gives the same whole line, on either side of the stack buffers' sizes.
TEST(Log, EveryWayWritesTheWholeLine) {
    // Prefix and newline add 11 characters, so 245 gives a line of 256 and 501 one of 512.
    for (std::size_t const size : {0u, 1u, 245u, 246u, 255u, 256u, 500u, 501u, 502u, 5000u}) {
        std::string const text(size, 'x');
        std::string const want = "[orvelin] " + text + "\n";
        EXPECT_EQ(orvl::logText("%s", text.c_str()), want) << size;

        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        orvl::logLineTo(file, "%s", text.c_str());
        EXPECT_EQ(contents(file), want) << size;
        std::fclose(file);

        std::string got;
        orvl::logTo([&](std::string const& line) { got += line; }, "%s", text.c_str());
        EXPECT_EQ(got, want) << size;

        testing::internal::CaptureStderr();
        // An empty callback sends the line to stderr, hence the text is expected twice.
        orvl::logTo({}, "%s", text.c_str());
        orvl::logLine("%s", text.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), want + want) << size;
    }
    // 8.75 is exact in binary, and the tie rounds to the even digit, 8.8.
    EXPECT_EQ(orvl::logText("usb: audio %s, %d channels (%.1f ms)", "back", 16, 8.75),
              "[orvelin] usb: audio back, 16 channels (8.8 ms)\n");
}

TEST(Log, AShortLineToAStreamAllocatesNothing) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    orvl::logLineTo(file, "first");  // the stream's own buffer, once
    {
        orvl::test::AllocGuard guard;
        orvl::logLineTo(file, "plugin says: %s (%d)", "a plugin (warning): clipped", 3);
        EXPECT_EQ(guard.count(), 0u);
    }
    // Read back outside the guard's scope, because contents() builds strings.
    EXPECT_EQ(contents(file), "[orvelin] first\n[orvelin] plugin says: a plugin (warning): clipped (3)\n");
    std::fclose(file);
}

}  // namespace
