/*
 * Turns plug-in records and scan results into text and back. Writing puts each plug-in's line
 * first, followed by its parameters, pages and presets, and the scan results at the end; reading
 * relies on that order, since a detail line belongs to the latest plug-in line. Fields are escaped
 * on the way out and unescaped when a line is split, so names may hold tabs and line breaks.
 * Numbers are checked again on reading, because the text may be damaged.
 */
#include "plugins/Kept.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "plugins/PresetDiscovery.h"
#include "plugins/TestCache.h"

namespace orvl::kept {

namespace {

// A page shows at most this many parameters.
constexpr std::size_t kPageParams = 8;

// Every part is escaped here, so callers pass raw text; escaping it beforehand would double the
// backslashes.
void line(std::string& out, char kind, std::vector<std::string> const& parts) {
    out += kind;
    for (auto const& p : parts) {
        out += '\t';
        out += esc(p);
    }
    out += '\n';
}

std::string u(unsigned long long v) { return std::to_string(v); }
std::string flag(bool b) { return b ? "1" : "0"; }

// Text that is not a number gives 0.
std::uint32_t toU32(std::string const& s) { return static_cast<std::uint32_t>(std::strtoul(s.c_str(), nullptr, 10)); }
double toDouble(std::string const& s) { return std::strtod(s.c_str(), nullptr); }

// A last line without a line break is still returned. Empty lines are returned too, and the
// readers pass over them.
std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

}  // namespace

std::string esc(std::string const& field) {
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        // The backslash itself must be escaped, or a stored path such as C:\temp would come back
        // with a tab in place of "\t".
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string num(double value) {
    char text[40];
    // Seventeen significant digits bring a double back exactly, so a default equal to its minimum
    // or maximum still is after reading.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::vector<std::string> fields(std::string const& line) {
    // Starts with one empty field, so callers may look at the first field even for an empty line.
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            out.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            // An unknown escape gives the character after the backslash, and a lone backslash at
            // the end of the line is kept as it is.
            char n = line[++i];
            out.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        } else {
            out.back() += c;
        }
    }
    return out;
}

// The order of the parts is the format: read() finds them by position, so a new field can only go
// at the end of its line.
std::string write(std::vector<FxPlugin const*> const& plugins, std::vector<FxCatalog::ScanResult> const& results) {
    std::string out;
    for (FxPlugin const* p : plugins) {
        line(out, 'P',
             {p->id, p->name, p->vendor, p->version, p->description, p->category, u(p->sidechainSend),
              std::to_string(p->busParam), u(p->sidechainChannels), u(p->inChannels), u(p->outChannels),
              flag(p->hasScreen), p->process ? "2" : p->instrument ? "1" : "0"});
        for (FxParam const& q : p->params)
            line(out, 'Q',
                 {u(q.id), q.name, q.module, num(q.min), num(q.max), num(q.def), flag(q.stepped), flag(q.logScale),
                  num(q.step), flag(q.automatable)});
        for (FxPage const& g : p->pages) {
            std::string ids;
            for (std::uint32_t id : g.params) {
                if (!ids.empty()) ids += ' ';
                ids += u(id);
            }
            line(out, 'G', {g.name, ids});
        }
        for (auto const& r : p->presets) line(out, 'R', {u(r.locationKind), r.location, r.loadKey, r.name, r.category});
    }
    for (auto const& x : results) line(out, 'X', {x.file, x.id, x.problem});
    return out;
}

void read(std::string const& text, std::string const& file, bool instrument, bool process,
          std::vector<std::unique_ptr<FxPlugin>>& plugins, std::vector<FxCatalog::ScanResult>& results) {
    // Plug-ins already in the list are the caller's and are left alone by the last step.
    std::size_t first = plugins.size();
    FxPlugin* current = nullptr;
    for (auto const& l : lines(text)) {
        auto f = fields(l);
        if (f[0].size() != 1) continue;
        char kind = f[0][0];
        if (kind == 'P' && f.size() >= 13) {
            auto p = std::make_unique<FxPlugin>();
            p->id = f[1], p->name = f[2], p->vendor = f[3], p->version = f[4], p->description = f[5];
            p->category = f[6];
            p->sidechainSend = toU32(f[7]);
            // The text "-1" survives the unsigned conversion: its low 32 bits are all ones, which
            // the cast turns back into -1.
            p->busParam = static_cast<std::int32_t>(toU32(f[8]));
            // Channel counts are forced into range, since the host passes at most two channels per
            // port: a stored 0 becomes 1 for the main ports, and 6 becomes 2.
            p->sidechainChannels = std::min<std::uint32_t>(toU32(f[9]), 2);
            p->inChannels = std::clamp<std::uint32_t>(toU32(f[10]), 1, 2);
            p->outChannels = std::clamp<std::uint32_t>(toU32(f[11]), 1, 2);
            p->hasScreen = f[12] == "1";
            p->path = file;
            // A line of only 13 fields has no role digit, so the caller's flags decide. With the
            // digit, 1 is an instrument, 2 a process and 0 an effect.
            p->instrument = f.size() > 13 ? f[13] == "1" : instrument;
            p->process = f.size() > 13 ? f[13] == "2" : process;
            // This pointer stays good while the list grows, because the record itself lives on the
            // heap and only its owner moves.
            current = p.get();
            plugins.push_back(std::move(p));
        } else if (kind == 'Q' && f.size() >= 10 && current != nullptr) {
            FxParam q;
            q.id = toU32(f[1]), q.name = f[2], q.module = f[3];
            q.min = toDouble(f[4]), q.max = toDouble(f[5]), q.def = toDouble(f[6]);
            // Drops just this parameter. An empty range such as 0 to 0 goes too, so the default
            // can always be placed within the limits.
            if (!std::isfinite(q.min) || !std::isfinite(q.max) || !(q.max > q.min)) continue;
            if (!std::isfinite(q.def) || q.def < q.min || q.def > q.max) q.def = q.min;
            q.stepped = f[7] == "1";
            // A logarithmic scale needs a minimum above 0, whatever the text says.
            q.logScale = f[8] == "1" && q.min > 0;
            q.step = toDouble(f[9]);
            if (!std::isfinite(q.step) || q.step < 0) q.step = 0;
            // A line without the tenth value counts as automatable.
            q.automatable = f.size() < 11 || f[10] == "1";
            current->params.push_back(std::move(q));
        } else if (kind == 'G' && f.size() >= 3 && current != nullptr) {
            FxPage g;
            g.name = f[1];
            std::size_t from = 0;
            std::string const& ids = f[2];
            while (from < ids.size() && g.params.size() < kPageParams) {
                std::size_t sp = ids.find(' ', from);
                if (sp == std::string::npos) sp = ids.size();
                // Doubled spaces make empty pieces, which are skipped instead of becoming id 0.
                if (sp > from) g.params.push_back(toU32(ids.substr(from, sp - from)));
                from = sp + 1;
            }
            current->pages.push_back(std::move(g));
        } else if (kind == 'R' && f.size() >= 6 && current != nullptr) {
            FxPlugin::OwnPreset r;
            r.locationKind = toU32(f[1]), r.location = f[2], r.loadKey = f[3], r.name = f[4], r.category = f[5];
            current->presets.push_back(std::move(r));
        } else if (kind == 'X' && f.size() >= 4) {
            results.push_back({f[1], f[2], f[3]});
        }
    }
    for (std::size_t i = first; i < plugins.size(); ++i) rebasePresetPaths(*plugins[i]);
}

// Result lines also cover plug-ins that were listed, so an id counts as refused only if no plug-in
// line has it. Both are gathered first, which makes their order irrelevant. A result without an
// id, about the file as a whole, does not count.
bool refusedAny(std::string const& text) {
    std::set<std::string> listed;
    std::vector<std::string> refused;
    for (auto const& l : lines(text)) {
        auto f = fields(l);
        if (f[0] == "P" && f.size() >= 2) listed.insert(f[1]);
        if (f[0] == "X" && f.size() >= 4 && !f[2].empty()) refused.push_back(f[2]);
    }
    for (auto const& id : refused)
        if (listed.count(id) == 0) return true;
    return false;
}

// The kind is part of the key, so one file tested as an effect and as an instrument has two
// entries: F|kept0| and F|kept1|, each followed by the test tag.
std::string key(std::string const& fingerprint, int kind) {
    return fingerprint + "|kept" + std::to_string(kind) + "|" + testcache::kTestTag;
}

}  // namespace orvl::kept
