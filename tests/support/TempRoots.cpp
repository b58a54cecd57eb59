/*
 * Makes uniquely named scratch folders and puts process-wide state back when their owners go.
 * Constructors save the old state before changing it; destructors use error codes for the file
 * system, so a failed removal does not throw. Environment and current folder belong to the whole
 * process, so nested objects must go in reverse order.
 */
#include "TempRoots.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace orvl::test {

namespace {

std::filesystem::path makeTempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvl-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable string.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a scratch folder");
    return tmpl;
}

std::optional<std::string> getEnv(char const* name) {
    char const* v = std::getenv(name);
    // Copied, since a later setenv may invalidate getenv's pointer.
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void restoreEnv(char const* name, std::optional<std::string> const& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

TempRoots::TempRoots()
    : base_(makeTempFolder()), oldInternal_(getEnv("ORVL_INTERNAL")), oldExternal_(getEnv("ORVL_EXTERNAL")) {
    std::filesystem::create_directories(internal());
    std::filesystem::create_directories(external());
    setenv("ORVL_INTERNAL", internal().c_str(), 1);
    setenv("ORVL_EXTERNAL", external().c_str(), 1);
}

TempRoots::~TempRoots() {
    restoreEnv("ORVL_INTERNAL", oldInternal_);
    restoreEnv("ORVL_EXTERNAL", oldExternal_);
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
}

TempDir::TempDir() : path_(makeTempFolder()) {}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

InFolder::InFolder(std::filesystem::path const& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

}  // namespace orvl::test
