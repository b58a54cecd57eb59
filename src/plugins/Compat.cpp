/*
 * Judges from a plug-in's file, without loading it, whether it could run on a given system. check
 * has readOwn examine the file, then looks for each library it needs along its run paths and the
 * system's folders, and compares the symbol versions wanted with those the library defines. Both
 * readers go through Elf, where a damaged file yields zeros, empty strings or shortened sections.
 * Their answers are cached by path and machine for as long as the file's size and modification
 * time stay the same. Findings end up as sentences in the Report, and refused is set from the
 * plug-in's own file alone.
 */
#include "plugins/Compat.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

namespace orvl::compat {

std::string Report::summary() const {
    std::string out;
    for (std::size_t i = 0; i < problems.size(); ++i) {
        if (i > 0) out += "; ";
        out += problems[i];
    }
    return out;
}

System thisSystem() {
    System s;
#if defined(__aarch64__)
    // ELF machine numbers: 183 is 64-bit ARM and 62 is x86-64. They are compared with the field at
    // offset 0x12 of each file.
    s.machine = 183;
#elif defined(__x86_64__)
    s.machine = 62;
#else
    s.machine = 0;
#endif
    // Searched in this order after the plug-in's run paths. A folder that does not exist does no
    // harm, as no candidate is found in it.
    s.libDirs = {"/lib",
                 "/usr/lib",
                 "/lib64",
                 "/usr/lib64",
                 "/lib/aarch64-linux-gnu",
                 "/usr/lib/aarch64-linux-gnu",
                 "/lib/x86_64-linux-gnu",
                 "/usr/lib/x86_64-linux-gnu"};
    return s;
}

namespace detail {

namespace {

// Counts each Elf constructed, even when the open fails, so fileReads shows whether a check was
// answered from the cache.
std::atomic<std::uint64_t> reads{0};

// Section types of the ELF format: dynamic entries, dynamic symbols, and the GNU tables of
// versions defined and needed.
constexpr std::uint32_t kDynamic = 6;
constexpr std::uint32_t kDynsym = 11;
constexpr std::uint32_t kVerdef = 0x6ffffffd;
constexpr std::uint32_t kVerneed = 0x6ffffffe;

// The readers subtract begin from end without a test, so begin must never be greater than end;
// sectionAt sees to that.
struct Range {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;  // exclusive, never past the file
};

// For the tables read here, link is the index of the section that holds their strings, and info is
// the number of entries in a version table.
struct Section {
    std::uint32_t type = 0;
    Range data;
    std::uint32_t link = 0;
    std::uint32_t info = 0;
    std::uint64_t entsize = 0;
};

// A read-only map of the file: only the pages the readers touch are read,
// and every read is checked against the file's size.
class Elf {
public:
    explicit Elf(std::string const& path) {
        reads.fetch_add(1, std::memory_order_relaxed);
        // Non-blocking, so that a FIFO put where a plug-in should be cannot stall the scan.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return;
        struct stat st {};
        // Folders, devices and pipes stay unreadable. Only a regular file has a size that the
        // bounds checks can rely on.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            readable_ = true;
            size_ = static_cast<std::uint64_t>(st.st_size);
            // mmap refuses a length of zero, so an empty file stays readable with no map, and
            // readOwn reports it as too small rather than unreadable.
            if (size_ > 0) {
                void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
                if (p == MAP_FAILED) {
                    readable_ = false;
                    size_ = 0;
                } else {
                    base_ = static_cast<unsigned char const*>(p);
                }
            }
        }
        ::close(fd);
    }
    ~Elf() {
        if (base_ != nullptr) ::munmap(const_cast<unsigned char*>(base_), size_);
    }
    Elf(Elf const&) = delete;
    Elf& operator=(Elf const&) = delete;

    bool readable() const { return readable_; }
    std::uint64_t size() const { return size_; }

    // Subtracts instead of adding, since at + n could wrap for an offset taken from the file.
    // Testing at first keeps size_ - at from going below zero.
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= size_ && n <= size_ - at; }
    // Puts little-endian bytes together whatever the host's own order: B7 00 gives 183. n must be
    // at most 8. Out of range gives 0, so callers must be able to live with a zero.
    std::uint64_t get(std::uint64_t at, unsigned n) const {
        if (!has(at, n)) return 0;
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i) v |= std::uint64_t{base_[at + i]} << (8 * i);
        return v;
    }
    unsigned char byte(std::uint64_t at) const { return has(at, 1) ? base_[at] : 0; }

    std::optional<Section> sectionAt(std::uint64_t index) const {
        // A 64-bit section header is 64 bytes long, and the offsets below hold for that layout
        // alone.
        if (get(0x3A, 2) != 64) return std::nullopt;
        std::uint64_t count = get(0x3C, 2);
        if (index >= count) return std::nullopt;
        std::uint64_t shoff = get(0x28, 8);
        // index is below a 16-bit count, so index * 64 cannot overflow; shoff can be any 64-bit
        // value and is tested before the subtraction.
        if (shoff > size_ || index * 64 > size_ - shoff) return std::nullopt;
        std::uint64_t at = shoff + index * 64;
        if (!has(at, 64)) return std::nullopt;
        Section s;
        s.type = static_cast<std::uint32_t>(get(at + 4, 4));
        std::uint64_t off = get(at + 24, 8);
        std::uint64_t len = get(at + 32, 8);
        // Cuts the section to the file. In a file of 1000 bytes, offset 900 with length 300
        // becomes 900 to 1000, and offset 5000 becomes an empty range at 1000.
        s.data.begin = off < size_ ? off : size_;
        s.data.end = len <= size_ - s.data.begin ? s.data.begin + len : size_;
        s.link = static_cast<std::uint32_t>(get(at + 40, 4));
        s.info = static_cast<std::uint32_t>(get(at + 44, 4));
        s.entsize = get(at + 56, 8);
        return s;
    }

    // Returns the first section of the type and passes over headers that can't be read.
    std::optional<Section> section(std::uint32_t type) const {
        std::uint64_t count = get(0x3C, 2);
        for (std::uint64_t i = 0; i < count; ++i) {
            auto s = sectionAt(i);
            if (s && s->type == type) return s;
        }
        return std::nullopt;
    }

    std::optional<Section> linked(Section const& s) const { return sectionAt(s.link); }

    // A NUL-terminated string inside the section; "" when it runs past it.
    std::string str(std::optional<Section> const& strings, std::uint64_t offset) const {
        if (!strings) return {};
        Range r = strings->data;
        if (offset >= r.end - r.begin) return {};
        auto const* first = base_ + r.begin + offset;
        // The search ends with the section, so a string without its NUL cannot lead past the map.
        auto const* nul = static_cast<unsigned char const*>(std::memchr(first, 0, r.end - r.begin - offset));
        if (nul == nullptr) return {};
        return std::string(reinterpret_cast<char const*>(first), static_cast<std::size_t>(nul - first));
    }

    bool exports(char const* name) const {
        auto sym = section(kDynsym);
        // 24 bytes is the size of a 64-bit symbol entry; with another size the loop would read
        // fields at the wrong places.
        if (!sym || sym->entsize != 24) return false;
        auto names = linked(*sym);
        for (std::uint64_t at = sym->data.begin; sym->data.end - at >= 24; at += 24) {
            // The field at offset 6 is the section that defines the symbol. Zero means that the
            // file merely imports the name, which does not count as exporting it.
            if (get(at + 6, 2) != 0 && str(names, get(at, 4)) == name) return true;
        }
        return false;
    }

    void dynamic(std::vector<std::string>& needed, std::vector<std::string>& runPaths) const {
        auto dyn = section(kDynamic);
        if (!dyn) return;
        auto names = linked(*dyn);
        for (std::uint64_t at = dyn->data.begin; dyn->data.end - at >= 16; at += 16) {
            std::uint64_t tag = get(at, 8);
            // Tag 1 names a needed library; 15 and 29 are the older and newer forms of the run
            // path. Their value is an offset into the string table.
            if (tag == 1) {
                needed.push_back(str(names, get(at + 8, 8)));
            } else if (tag == 15 || tag == 29) {
                std::string all = str(names, get(at + 8, 8));
                std::size_t from = 0;
                // Splits at colons and drops empty pieces: "/a::/b" gives "/a" and "/b". The last
                // piece sets from to one past the size, which ends the loop.
                while (from <= all.size()) {
                    std::size_t colon = all.find(':', from);
                    if (colon == std::string::npos) colon = all.size();
                    if (colon > from) runPaths.push_back(all.substr(from, colon - from));
                    from = colon + 1;
                }
            }
        }
    }

    // Offset of the next entry in a chain inside the section, or none when
    // the chain ends, leaves the section or does not move forward.
    static std::optional<std::uint64_t> next(Range r, std::uint64_t at, std::uint64_t step, std::uint64_t need) {
        // A step of 0 marks the last entry in these tables, and following it would read the same
        // entry for ever.
        if (step == 0 || step > r.end - at) return std::nullopt;
        std::uint64_t n = at + step;
        if (r.end - n < need) return std::nullopt;
        return n;
    }

    std::set<std::string> versionsDefined() const {
        std::set<std::string> out;
        auto def = section(kVerdef);
        if (!def) return out;
        auto names = linked(*def);
        Range r = def->data;
        if (r.end - r.begin < 20) return out;
        std::uint64_t at = r.begin;
        // The entry count bounds the walk and next() moves it forward only, so a damaged chain
        // still ends.
        for (std::uint32_t i = 0; i < def->info; ++i) {
            std::uint64_t aux = get(at + 12, 4);
            // Reads just the first auxiliary entry, which holds the version's own name; further
            // ones name the versions it builds on.
            if (aux <= r.end - at && r.end - at - aux >= 8) out.insert(str(names, get(at + aux, 4)));
            auto n = next(r, at, get(at + 16, 4), 20);
            if (!n) break;
            at = *n;
        }
        return out;
    }

    void versionsNeeded(std::map<std::string, std::set<std::string>>& out) const {
        auto need = section(kVerneed);
        if (!need) return;
        auto names = linked(*need);
        Range r = need->data;
        if (r.end - r.begin < 16) return;
        std::uint64_t at = r.begin;
        for (std::uint32_t i = 0; i < need->info; ++i) {
            // Grouped by the library's file name, the same text that dynamic() puts into needed,
            // so check can look it up by that name.
            auto& versions = out[str(names, get(at + 4, 4))];
            std::uint64_t count = get(at + 2, 2);
            // The auxiliary chain starts at an offset from this entry, and each further step
            // counts from the auxiliary entry before it. An offset that leaves the section gives
            // none and skips the loop.
            auto aux = next(r, at, get(at + 8, 4), 16);
            for (std::uint64_t k = 0; aux && k < count; ++k) {
                versions.insert(str(names, get(*aux + 8, 4)));
                aux = next(r, *aux, get(*aux + 12, 4), 16);
            }
            auto n = next(r, at, get(at + 12, 4), 16);
            if (!n) break;
            at = *n;
        }
    }

private:
    unsigned char const* base_ = nullptr;
    std::uint64_t size_ = 0;
    bool readable_ = false;
};

bool elfMagic(Elf const& e) {
    return e.byte(0) == 0x7F && e.byte(1) == 'E' && e.byte(2) == 'L' && e.byte(3) == 'F';
}

std::string machineProblem(std::uint64_t machine) {
    if (machine == 62) return "built for Intel/AMD computers (x86-64), not the MPC's ARM chip";
    // Reached only when the file's machine differs from the system's, so a 64-bit ARM file gets
    // here just on a system of another kind.
    if (machine == 183) return "built for 64-bit ARM, not this system";
    return "built for another kind of processor (the MPC needs 64-bit ARM)";
}

// Two stamps are equal when size, seconds and nanoseconds all match; cached then takes the file as
// unchanged.
struct Stamp {
    std::int64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanos = 0;
    bool operator==(Stamp const&) const = default;
};

std::optional<Stamp> stampOf(std::string const& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return Stamp{static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                 static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

template <typename Result>
struct Table {
    std::mutex mutex;
    std::map<std::pair<std::string, std::uint16_t>, std::pair<Stamp, Result>> entries;
};

template <typename Result>
Result cached(std::string const& path, std::uint16_t machine, Result (*reader)(std::string const&, std::uint16_t)) {
    // One table for each Result type, so plug-ins and libraries don't mix. The reader is not part
    // of the key, so a Result type must always come with the same reader.
    static Table<Result> table;
    auto stamp = stampOf(path);
    // A file that can't be examined is not cached, so it is looked at afresh next time.
    if (!stamp) return reader(path, machine);
    auto key = std::make_pair(path, machine);
    {
        std::lock_guard lock(table.mutex);
        auto it = table.entries.find(key);
        if (it != table.entries.end() && it->second.first == *stamp) return it->second.second;
    }
    // Read without the lock, so a slow file does not hold up others; two threads may then read the
    // same one, and the later store stays. The stamp was taken before the read, so a file changed
    // in between no longer matches and is read again.
    Result fresh = reader(path, machine);
    std::lock_guard lock(table.mutex);
    table.entries[key] = {*stamp, fresh};
    return fresh;
}

std::string replaceAll(std::string s, std::string const& what, std::string const& with) {
    // Goes on after the inserted text, so a replacement that contains the searched text is not
    // replaced again. Neither string may be empty, or the search would not advance.
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

}  // namespace

Own readOwn(std::string const& path, std::uint16_t machine) {
    Own own;
    // For files whose contents tell nothing more: notRead makes check return before it looks at
    // the libraries, which were never filled in.
    auto stop = [&own](char const* problem) {
        own.problems.emplace_back(problem);
        own.refused = true;
        own.notRead = true;
        return own;
    };
    Elf e(path);
    if (!e.readable()) return stop("the file can't be read");
    // 64 bytes is the length of a 64-bit ELF header, so the header fields used below exist from
    // here on.
    if (e.size() < 64) return stop("not a plugin file (too small)");
    if (e.byte(0) == 'M' && e.byte(1) == 'Z') return stop("a Windows plugin (the MPC needs a Linux ARM64 build)");
    // The first two values are Mach-O marks as read in little-endian order; the four bytes
    // compared singly mark a macOS file holding several builds.
    std::uint64_t magic = e.get(0, 4);
    if (magic == 0xFEEDFACE || magic == 0xFEEDFACF ||
        (e.byte(0) == 0xCA && e.byte(1) == 0xFE && e.byte(2) == 0xBA && e.byte(3) == 0xBE))
        return stop("a macOS plugin (the MPC needs a Linux ARM64 build)");
    if (!elfMagic(e)) return stop("not a plugin file (not a Linux library)");
    // Class 2 is 64-bit. It has to be settled before any section is read, as those offsets fit the
    // 64-bit layout only.
    if (e.byte(4) != 2) return stop("a 32-bit build (the MPC needs 64-bit ARM)");
    std::uint64_t fileMachine = e.get(0x12, 2);
    if (fileMachine != machine) {
        own.problems.push_back(machineProblem(fileMachine));
        own.refused = own.notRead = true;
        return own;
    }
    // Type 3 is a shared object; programs linked at a fixed address and plain object files have
    // other numbers.
    if (e.get(0x10, 2) != 3) return stop("not a plugin library");
    // Refused, but notRead stays false, so the report also lists missing libraries.
    if (!e.exports("clap_entry")) {
        own.problems.emplace_back("not a CLAP plugin (no clap_entry)");
        own.refused = true;
    }
    e.dynamic(own.needed, own.runPaths);
    e.versionsNeeded(own.versionsNeeded);
    return own;
}

LibInfo readLib(std::string const& path, std::uint16_t machine) {
    LibInfo lib;
    Elf e(path);
    if (!e.readable() || e.size() < 64 || !elfMagic(e) || e.byte(4) != 2 || e.get(0x12, 2) != machine) return lib;
    lib.usable = true;
    lib.versions = e.versionsDefined();
    return lib;
}

// Splits after the last underscore: "GLIBC_2.34" becomes base "GLIBC_" with 2 and 34. A part
// without leading digits counts as 0, so "GLIBC_PRIVATE" gives a single 0. A name without an
// underscore is all base and has no numbers.
VersionName splitVersion(std::string const& name) {
    VersionName v;
    std::size_t under = name.rfind('_');
    if (under == std::string::npos) {
        v.base = name;
        return v;
    }
    v.base = name.substr(0, under + 1);
    std::string rest = name.substr(under + 1);
    std::size_t from = 0;
    while (from <= rest.size()) {
        std::size_t dot = rest.find('.', from);
        if (dot == std::string::npos) dot = rest.size();
        std::uint64_t n = 0;
        for (std::size_t i = from; i < dot && rest[i] >= '0' && rest[i] <= '9'; ++i) {
            std::uint64_t d = static_cast<std::uint64_t>(rest[i] - '0');
            // Stops at the largest value instead of wrapping, so an absurdly long number still
            // sorts as a high one.
            n = n > (UINT64_MAX - d) / 10 ? UINT64_MAX : n * 10 + d;
        }
        v.numbers.push_back(n);
        from = dot + 1;
    }
    return v;
}

// Compares part by part as numbers, so 2.9 comes before 2.34, which a text comparison would turn
// round. When one list begins the other, the shorter is less: 3.4 before 3.4.1. The bases are not
// looked at, so callers compare versions of one base.
bool versionLess(VersionName const& a, VersionName const& b) {
    std::size_t common = std::min(a.numbers.size(), b.numbers.size());
    for (std::size_t i = 0; i < common; ++i)
        if (a.numbers[i] != b.numbers[i]) return a.numbers[i] < b.numbers[i];
    return a.numbers.size() < b.numbers.size();
}

std::uint64_t fileReads() { return reads.load(std::memory_order_relaxed); }

}  // namespace detail

Report check(std::string const& path, System const& system) {
    using namespace detail;
    Own own = cached<Own>(path, system.machine, &readOwn);
    Report report{own.problems, own.refused};
    if (own.notRead) return report;

    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent folder; "." keeps "$ORIGIN/lib" from turning into "/lib".
    if (folder.empty()) folder = ".";
    std::vector<std::string> search;
    for (auto const& dir : own.runPaths)
        search.push_back(replaceAll(replaceAll(dir, "${ORIGIN}", folder), "$ORIGIN", folder));
    // Run paths come first, so a library shipped with the plug-in is found before the system's
    // copy.
    search.insert(search.end(), system.libDirs.begin(), system.libDirs.end());

    for (auto const& lib : own.needed) {
        std::optional<LibInfo> found;
        for (auto const& dir : search) {
            std::string candidate = dir + "/" + lib;
            std::error_code ec;
            if (!std::filesystem::exists(candidate, ec)) continue;
            LibInfo info = cached<LibInfo>(candidate, system.machine, &readLib);
            // A file of the right name but for another machine does not end the search; a later
            // folder may hold a fitting one.
            if (info.usable) {
                found = std::move(info);
                break;
            }
        }
        if (!found) {
            // Added to the problems without setting refused.
            report.problems.push_back("needs " + lib + ", which the MPC doesn't have");
            continue;
        }
        auto wanted = own.versionsNeeded.find(lib);
        if (wanted == own.versionsNeeded.end()) continue;
        std::map<std::string, std::pair<std::string, VersionName>> missing;  // by base
        for (auto const& name : wanted->second) {
            if (found->versions.count(name) != 0) continue;
            VersionName v = splitVersion(name);
            auto it = missing.find(v.base);
            // Keeps the newest missing version of each base, as that one decides. If 2.34 and 2.38
            // are both missing, only 2.38 is reported.
            if (it == missing.end() || versionLess(it->second.second, v)) missing[v.base] = {name, v};
        }
        for (auto const& [base, miss] : missing) {
            std::optional<std::pair<std::string, VersionName>> best;
            for (auto const& name : found->versions) {
                VersionName v = splitVersion(name);
                if (v.base != base) continue;
                // Finds the newest version of the same base that the library does have, for the
                // end of the sentence. With none of that base, the sentence stops after the
                // library's name.
                if (!best || versionLess(best->second, v)) best = std::make_pair(name, v);
            }
            std::string text = "needs " + miss.first + " (" + lib + ")";
            if (best) text += ", the MPC has up to " + best->first;
            report.problems.push_back(std::move(text));
        }
    }
    return report;
}

}  // namespace orvl::compat
