/*
 * Saves a variable's earlier state before each change and writes the saved states back when the
 * object goes out of scope.
 */
#pragma once
// Sets (or removes) environment variables for one test and puts them back.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvl::test {

class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;
    ~ScopedEnv() {
        // Newest first, so a name changed twice ends at its oldest state: unset, then set to a and
        // to b, it returns to a, then to unset.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    ScopedEnv& set(char const* name, std::string const& value) {
        remember(name);
        setenv(name, value.c_str(), 1);
        return *this;
    }
    ScopedEnv& unset(char const* name) {
        remember(name);
        unsetenv(name);
        return *this;
    }

private:
    void remember(char const* name) {
        char const* old = std::getenv(name);
        // No value here means the variable did not exist, which differs from an empty one.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace orvl::test
