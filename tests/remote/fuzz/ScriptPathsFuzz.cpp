// Feeds arbitrary texts to the reader of autorun.json's script list: any text
// yields paths without a double quote, and array contents without brackets
// give exactly what the regular expression finds.

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "remote/Autorun.h"

namespace {

void check(bool ok, char const* what) { orvl::fuzz::check(ok, "script list fuzz", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);
    for (std::string const& p : orvl::autorun::scriptPaths(text))
        check(p.find('"') == std::string::npos, "a path holding a double quote");
    // The library's expression recurses per character, so only short texts are compared.
    if (size > 200 || text.find('[') != std::string::npos || text.find(']') != std::string::npos)
        return 0;
    static std::regex const re("\"path\"\\s*:\\s*\"([^\"]*)\"");
    std::vector<std::string> expected;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
        expected.push_back((*it)[1].str());
    check(orvl::autorun::scriptPaths("{\"scripts\":[" + text + "]}") == expected, "paths other than the expression's");
    return 0;
}
