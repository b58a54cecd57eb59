// Feeds arbitrary bytes to the .aps reader; checks the records it keeps and
// reads each rebuilt program image with the classic program reader, which
// takes it or refuses it with a reason.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "files/legacy/ApsFile.h"
#include "files/legacy/ClassicRead.h"

namespace {

using namespace orvl;

void check(bool ok, char const* what) { fuzz::check(ok, "aps fuzz", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static std::string const dir = fuzz::scratchDir("apsfuzz");
    std::vector<std::uint8_t> const bytes(data, data + size);
    ApsFile aps;
    bool const ok = parseAps(bytes, aps);
    if (!ok) {
        check(aps.programs.empty(), "records of a file that is no .aps file");
        return 0;
    }
    std::size_t const n = static_cast<std::size_t>(bytes[2] | bytes[3] << 8);
    check(aps.programs.size() <= (size - (17 * n + 1683)) / 2354, "more records than the file holds");
    for (std::int32_t d : aps.drumPrograms)
        check(d >= 0 && d <= 255, "a drum program that is no byte");
    for (ApsFile::Program const& p : aps.programs) {
        check(p.number >= 0 && p.number <= 23, "a record of no program number");
        check(p.image.size() == 17 * n + 2290 && p.image[0] == 0x07 && p.image[1] == 0x04, "an image of no MPC2000XL program");
        ProgramFile const file = readClassicPgmBytes(p.image, dir, "Program", nullptr);
        // A sample name that reads as another machine's header may make the reader refuse the image.
        check(file.ok ? file.project.programs.size() == 1 : !file.error.empty(), "a program image without its program");
    }
    return 0;
}
