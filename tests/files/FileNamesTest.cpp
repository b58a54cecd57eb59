// File names compared without regard to case: the folding and the lookup in a folder.

#include "files/FileNames.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempRoots.h"

namespace orvl {
namespace {

TEST(FileNameFold, Table) {
    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        {"KICK_01.WAV", "kick_01.wav"},
        {"\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},      // É -> é
        {"\xc3\x97\xc3\x9f", "\xc3\x97\xc3\x9f"},        // × and ß stay
        {"\xc4\x80\xc4\x81", "\xc4\x81\xc4\x81"},        // Ā -> ā, ā stays
        {"\xc4\xb9", "\xc4\xba"},                        // Ĺ -> ĺ (odd capitals)
        {"\xc5\xbf", "s"},                               // long s
        {"\xc4\xb1", "i"},                               // dotless i
        {"\xc4\xb0\xc4\xb8\xc5\x89", "\xc4\xb0\xc4\xb8\xc5\x89"},  // İ, ĸ and ŉ stay
        {"\xc5\xb8", "\xc3\xbf"},                        // Ÿ -> ÿ
        {"\xc5\x8a\xc5\xb9", "\xc5\x8b\xc5\xba"},        // Ŋ -> ŋ, Ź -> ź
        {"\xce\x91\xce\xa3\xcf\x82", "\xce\xb1\xcf\x83\xcf\x83"},  // Α Σ ς -> α σ σ
        {"\xce\x86\xce\x88\xce\x8c\xce\x8f", "\xce\xac\xce\xad\xcf\x8c\xcf\x8e"},
        {"\xd0\x81\xd0\x90\xd0\xaf", "\xd1\x91\xd0\xb0\xd1\x8f"},  // Ё А Я
        {"\xc2\xb5", "\xce\xbc"},                        // micro sign
        {"\xe2\x86\x92X", "\xe2\x86\x92x"},              // three-byte characters copied
        {"A\x80" "B", "a\x80" "b"},                      // a lone continuation byte
        {"Z\xc3", "z\xc3"},                              // a lead byte at the end
        {"\xc3Q", "\xc3q"},                              // a lead byte without its continuation
    };
    for (auto const& c : cases)
        EXPECT_EQ(foldFileName(c.in), c.out) << c.in;
}

TEST(FileNameFold, FindsTheFirstEntryThatFoldsAlike) {
    test::TempDir dir;
    for (char const* name : {"KICK.WAV", "\xc3\x89t\xc3\xa9.wav"})
        std::ofstream(dir / name) << "x";
    struct Case {
        char const* want;
        char const* found;
    } const cases[] = {
        {"kick.wav", "KICK.WAV"},
        {"Kick.Wav", "KICK.WAV"},
        {"\xc3\xa9T\xc3\x89.WAV", "\xc3\x89t\xc3\xa9.wav"},  // été finds Été
        {"kick", ""},
        {"snare.wav", ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(findNoCase(dir.path().string(), c.want), c.found) << c.want;
    EXPECT_EQ(findNoCase((dir / "none").string(), "kick.wav"), "");
}

}  // namespace
}  // namespace orvl
