#include "files/legacy/SequenceFile.h"

#include <sys/stat.h>

#include <cstdio>

namespace orvl {

std::vector<std::uint8_t> readFileBytes(char const* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return {};
    std::vector<std::uint8_t> bytes;
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) <= kSeqMaxFileBytes) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            bytes.clear();
    }
    std::fclose(f);
    return bytes;
}

std::string trimField(std::string field) {
    while (!field.empty() && (field.back() == ' ' || field.back() == '\0'))
        field.pop_back();
    std::size_t const first = field.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : field.substr(first);
}

}  // namespace orvl
