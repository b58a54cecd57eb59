#include "files/xpj/XpjContainer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "files/JsonScan.h"
#include "files/JsonTree.h"
#include "files/ProjectJson.h"
#include "files/ProjectJsonText.h"
#include "files/StorageRoots.h"
#include "platform/RegularFile.h"

namespace orvl {

using Json = nlohmann::json;

bool isGzipFile(std::string const& path) {
    unsigned char magic[2] = {0, 0};
    if (std::FILE* f = openRegularStream(path.c_str())) {
        std::size_t const got = std::fread(magic, 1, 2, f);
        std::fclose(f);
        (void)got;
    }
    return magic[0] == 0x1F && magic[1] == 0x8B;
}

namespace {

// The size a gzip stream names in its last four bytes, for the text's
// reservation: at most what deflate can make of the file's bytes (a hostile
// trailer reserves nothing unreasonable) and the limit; 0 for a plain file.
std::size_t expectedTextSize(int fd, std::size_t limit) {
    struct stat st {};
    unsigned char head[2] = {0, 0};
    unsigned char tail[4] = {0, 0, 0, 0};
    if (::fstat(fd, &st) != 0 || st.st_size < 18 || ::pread(fd, head, 2, 0) != 2 || head[0] != 0x1F ||
        head[1] != 0x8B || ::pread(fd, tail, 4, st.st_size - 4) != 4)
        return 0;
    std::size_t const named = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (std::size_t{tail[3]} << 24);
    std::size_t const most = static_cast<std::size_t>(st.st_size) * 1032;
    return std::min({named, most, limit});
}

}  // namespace

std::string readXpjText(std::string const& path, std::string* error, std::size_t limit) {
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return std::string();
    };
    int const fd = openRegularFile(path.c_str());
    gzFile f = fd < 0 ? nullptr : gzdopen(fd, "rb");
    if (!f) {
        if (fd >= 0)
            ::close(fd);
        return fail("cannot open " + path);
    }
    constexpr unsigned kChunk = 1u << 20;
    std::string text;
    text.reserve(expectedTextSize(fd, limit));
    std::vector<char> chunk(kChunk);
    for (;;) {
        int const got = gzread(f, chunk.data(), kChunk);
        if (got < 0) {
            int code = Z_OK;
            gzerror(f, &code);
            // A checksum or length mismatch at the end of the stream means the
            // bytes read are not the ones written: refuse them. A stream that
            // merely breaks off keeps what was read.
            if (code == Z_DATA_ERROR) {
                gzclose(f);
                return fail("damaged file");
            }
            break;
        }
        if (got == 0)
            break;
        if (text.size() + static_cast<std::size_t>(got) > limit) {
            gzclose(f);
            return fail("project file too large");
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    gzclose(f);
    return text;
}

namespace {

// The deepest nesting of the text, counted outside strings; stops counting
// once past `limit`.
int nestingDepth(char const* p, char const* end, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (; p < end; ++p) {
        char const c = *p;
        if (inString) {
            if (c == '\\')
                ++p;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > deepest && (deepest = depth) > limit)
                return deepest;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

// Builds the value tree of a plain JSON text straight from its bytes, giving
// exactly the tree the library's reader gives, several times faster on the
// large documents and the many small records a project holds. It gives up
// (false, `out` in any state) on whatever it does not take for certain: a
// byte-order mark, \u escapes of surrogates, numbers out of range, too deep a
// nesting, any fault; the library's reader then takes the text.
//
// With pieces, the clips' event lists ("events" in an "eventList") stay out
// of the tree: each is checked as the library would read it and kept as the
// texts of its events (see XpjPieces). The program's own document (the
// member "orvlProject" of the root's "data") is checked and left null: the
// users of such a tree replace it or pass it over.
class FastTree {
public:
    FastTree(char const* first, char const* last, XpjPieces* pieces) : p_(first), end_(last), pieces_(pieces) {}

    bool whole(Json& out) {
        space();
        if (p_ == end_ || static_cast<unsigned char>(*p_) == 0xEF || !value(out, 0, nullptr))
            return false;
        space();
        return p_ == end_;
    }

private:
    void space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    // `key`: the member's key, null for an element or the root.
    bool value(Json& out, int depth, std::string const* key) {
        if (p_ == end_)
            return false;
        switch (*p_) {
            case '{': return object(out, depth + 1, key);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string s;
                if (!string(s))
                    return false;
                out = std::move(s);
                return true;
            }
            case 't': out = true; return word("true");
            case 'f': out = false; return word("false");
            case 'n': out = nullptr; return word("null");
            default: return number(out);
        }
    }

    bool word(std::string_view w) {
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0)
            return false;
        p_ += w.size();
        return true;
    }

    bool object(Json& out, int depth, std::string const* ownKey) {
        if (depth > kXpjMaxDepth)
            return false;
        bool const eventList = pieces_ && ownKey && *ownKey == "eventList";
        bool const data = pieces_ && depth == 2 && ownKey && *ownKey == "data";
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        ++p_;
        space();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            std::string key;
            if (p_ == end_ || *p_ != '"' || !string(key))
                return false;
            space();
            if (p_ == end_ || *p_++ != ':')
                return false;
            space();
            // Keys in order go in at the end; any other one as the library
            // places it (the last of equal keys counts).
            Json* slot;
            if (members.empty() || members.rbegin()->first < key) {
                slot = &members.emplace_hint(members.end(), std::move(key), nullptr)->second;
            } else {
                slot = &members[key];
                *slot = nullptr;
            }
            if (eventList && p_ != end_ && *p_ == '[' && members.rbegin()->first == "events") {
                if (!events(*slot, depth + 1))
                    return false;
            } else if (data && members.rbegin()->first == "orvlProject") {
                if (!skip(depth))
                    return false;
            } else if (!value(*slot, depth, &members.rbegin()->first)) {
                return false;
            }
            space();
            if (p_ == end_)
                return false;
            char const c = *p_++;
            if (c == '}')
                return true;
            if (c != ',')
                return false;
            space();
        }
    }

    bool array(Json& out, int depth) {
        if (depth > kXpjMaxDepth)
            return false;
        out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        ++p_;
        space();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            elements.emplace_back();
            if (!value(elements.back(), depth, nullptr))
                return false;
            space();
            if (p_ == end_)
                return false;
            char const c = *p_++;
            if (c == ']')
                return true;
            if (c != ',')
                return false;
            space();
        }
    }

    // A value below `depth` checked and passed over.
    bool skip(int depth) {
        try {
            p_ = jsonread::JsonDoc::skipValue(p_, p_, end_, static_cast<std::uint32_t>(kXpjMaxDepth - depth));
        } catch (jsonread::JsonSyntaxError const&) {
            return false;
        }
        return true;
    }

    // An event list at `depth`: each event's end found by the compact form's
    // check, or else by the reader's own check of the grammar.
    bool events(Json& out, int depth) {
        if (depth > kXpjMaxDepth)
            return false;
        char const* const origin = p_;
        ++p_;
        space();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            out = Json::array();
            return true;
        }
        XpjPieces::EventList list;
        for (;;) {
            char const* const start = p_;
            std::string_view const rest(p_, static_cast<std::size_t>(end_ - p_));
            char const* end = compactJsonValueEnd(rest, kXpjMaxDepth - depth);
            bool const compact = end != nullptr;
            if (!compact) {
                try {
                    end = jsonread::JsonDoc::skipValue(origin, p_, end_, static_cast<std::uint32_t>(kXpjMaxDepth - depth));
                } catch (jsonread::JsonSyntaxError const&) {
                    return false;
                }
            }
            p_ = end;
            list.items.push_back({std::string_view(start, static_cast<std::size_t>(end - start)), compact});
            space();
            if (p_ == end_)
                return false;
            char const c = *p_++;
            if (c == ']')
                break;
            if (c != ',')
                return false;
            space();
        }
        out = pieces_->keep(std::move(list));
        return true;
    }

    bool string(std::string& out) {
        char const* run = ++p_;
        for (;;) {
            if (p_ == end_)
                return false;
            auto const c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, static_cast<std::size_t>(p_ - run));
                ++p_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                out.append(run, static_cast<std::size_t>(p_ - run));
                if (!escape(out))
                    return false;
                run = p_;
            } else if (c < 0x80) {
                ++p_;
            } else if (!jsonread::skipUtf8(p_, end_)) {
                return false;
            }
        }
    }

    bool escape(std::string& out) {
        if (end_ - p_ < 2)
            return false;
        char const e = p_[1];
        char plain = 0;
        switch (e) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': break;
            default: return false;
        }
        if (e != 'u') {
            out += plain;
            p_ += 2;
            return true;
        }
        if (end_ - p_ < 6)
            return false;
        unsigned code = 0;
        for (int i = 2; i < 6; ++i) {
            char const h = p_[i];
            int const d = h >= '0' && h <= '9'   ? h - '0'
                          : h >= 'a' && h <= 'f' ? h - 'a' + 10
                          : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                 : -1;
            if (d < 0)
                return false;
            code = code * 16 + static_cast<unsigned>(d);
        }
        if (code >= 0xD800 && code <= 0xDFFF)
            return false;  // pairs: left to the library
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        p_ += 6;
        return true;
    }

    bool number(Json& out) {
        char const* const start = p_;
        bool whole = false;
        if (!jsonread::skipNumber(p_, end_, whole))
            return false;
        if (whole) {
            // Too large for 64 bits is left to the library.
            return jsonread::readWhole(start, p_, [&](auto v) {
                out = v;
                return true;
            });
        }
        double v = 0;
        if (!jsonread::readFinite(start, p_, v))
            return false;
        out = v;
        return true;
    }

    char const* p_;
    char const* const end_;
    XpjPieces* pieces_;
};

}  // namespace

bool parseXpjJson(char const* first, char const* last, Json& out, std::string* error, XpjPieces* pieces) {
    {
        Json fast;
        if (FastTree(first, last, pieces).whole(fast)) {
            out = std::move(fast);
            return true;
        }
    }
    if (nestingDepth(first, last, kXpjMaxDepth) > kXpjMaxDepth) {
        if (error)
            *error = "nesting deeper than " + std::to_string(kXpjMaxDepth) + " levels";
        return false;
    }
    try {
        Json parsed = Json::parse(first, last, nullptr, true, false);
        out = std::move(parsed);
        return true;
    } catch (std::exception const& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

bool parseXpjText(std::string const& text, std::string* header, Json* json, XpjPieces* pieces) {
    std::size_t const brace = text.find('{');
    if (brace == std::string::npos)
        return false;
    if (header)
        header->assign(text, 0, brace);
    Json parsed;
    if (!parseXpjJson(text.data() + brace, text.data() + text.size(), parsed, nullptr, pieces))
        return false;
    bool const ok = parsed.is_object() && parsed.contains("data");
    if (json)
        *json = std::move(parsed);
    return ok;
}

namespace {

// Prints a tree as the library's compact dump does, copying plain ASCII
// strings and keys straight through; the library prints every other string
// (escapes, UTF-8 checks and replacement) and any binary value.
//
// With pieces, a stand-in prints the piece (a kept list as the tree of its
// text would print); with an out, the text is spilled as it grows.
class CompactPrinter {
public:
    explicit CompactPrinter(std::string& out, XpjPieces const* pieces = nullptr, XpjTextOut* spill = nullptr)
        : out_(out), library_(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace),
          pieces_(pieces), spill_(spill) {}

    void value(Json const& v) {
        switch (v.type()) {
            case Json::value_t::object: {
                out_ += '{';
                bool first = true;
                for (auto const& [key, member] : v.get_ref<Json::object_t const&>()) {
                    if (!first)
                        out_ += ',';
                    first = false;
                    string(key);
                    out_ += ':';
                    value(member);
                    if (spill_)
                        spill_->spill();
                }
                out_ += '}';
                return;
            }
            case Json::value_t::array: {
                out_ += '[';
                bool first = true;
                for (Json const& element : v.get_ref<Json::array_t const&>()) {
                    if (!first)
                        out_ += ',';
                    first = false;
                    value(element);
                    if (spill_)
                        spill_->spill();
                }
                out_ += ']';
                return;
            }
            case Json::value_t::string: string(v.get_ref<Json::string_t const&>()); return;
            case Json::value_t::boolean: out_ += v.get<bool>() ? "true" : "false"; return;
            case Json::value_t::number_integer: whole(v.get<std::int64_t>()); return;
            case Json::value_t::number_unsigned: whole(v.get<std::uint64_t>()); return;
            case Json::value_t::number_float: {
                double const d = v.get<double>();
                if (!std::isfinite(d)) {
                    out_ += "null";
                    return;
                }
                char buf[64];
                char const* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, d);
                out_.append(buf, static_cast<std::size_t>(end - buf));
                return;
            }
            case Json::value_t::null:
            case Json::value_t::discarded: out_ += "null"; return;
            case Json::value_t::binary:
                if (pieces_ && piece(v))
                    return;
                library_.dump(v, false, false, 0);
                return;
            default: library_.dump(v, false, false, 0); return;
        }
    }

private:
    bool piece(Json const& v) {
        if (XpjPieces::Writer const* write = pieces_->writerOf(v)) {
            XpjTextOut* out = spill_;
            // A writer appends to the printer's text, which is the out's when there is one.
            if (!out || &out->text() != &out_) {
                XpjTextOut local([this](std::string_view piece) {
                    out_.append(piece);
                    return true;
                });
                (*write)(local);
                local.finish();
            } else {
                (*write)(*out);
            }
            return true;
        }
        XpjPieces::EventList const* list = pieces_->eventsOf(v);
        if (!list)
            return false;
        out_ += '[';
        bool first = true;
        for (XpjPieces::EventList::Item const& item : list->items) {
            if (!first)
                out_ += ',';
            first = false;
            if (item.compact) {
                out_.append(item.text);
            } else {
                Json e;
                parseXpjJson(item.text.data(), item.text.data() + item.text.size(), e, nullptr);
                zeroNonFinite(e);
                value(e);
            }
            if (spill_)
                spill_->spill();
        }
        out_ += ']';
        return true;
    }

    template <class T>
    void whole(T n) {
        char buf[24];
        auto const r = std::to_chars(buf, buf + sizeof buf, n);
        out_.append(buf, static_cast<std::size_t>(r.ptr - buf));
    }

    void string(std::string const& s) {
        for (char c : s)
            if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
                library_.dump(Json(s), false, false, 0);
                return;
            }
        out_ += '"';
        out_ += s;
        out_ += '"';
    }

    std::string& out_;
    nlohmann::detail::serializer<Json> library_;
    XpjPieces const* pieces_;
    XpjTextOut* spill_;
};

}  // namespace

std::string packXpjText(std::string const& header, Json& tree) {
    zeroNonFinite(tree);
    std::string text = header.empty() ? std::string(kXpjDefaultHeader) : header;
    CompactPrinter(text).value(tree);
    return text;
}

std::string printXpjJson(Json value) {
    zeroNonFinite(value);
    std::string text;
    CompactPrinter(text).value(value);
    return text;
}

void writeXpjText(std::string const& header, Json& tree, XpjPieces const* pieces, XpjTextOut& out) {
    zeroNonFinite(tree);
    out.text() += header.empty() ? std::string(kXpjDefaultHeader) : header;
    CompactPrinter(out.text(), pieces, &out).value(tree);
}

bool writeXpjFile(std::string const& path, XpjTextMaker const& make) {
    if (storage::cardMissingFor(path)) {
        errno = ENODEV;  // never a file under the bare mount point
        return false;
    }
    // Level 1: the text repeats itself so much that the higher levels gain
    // little for their several times longer run.
    gzFile f = gzopen(path.c_str(), "wb1");
    if (!f)
        return false;
    XpjTextOut out([&](std::string_view piece) {
        // gzwrite counts in int: feed a piece of any length in parts.
        constexpr std::size_t kPart = std::size_t{1} << 30;
        for (std::size_t at = 0; at < piece.size(); at += kPart) {
            unsigned const n = static_cast<unsigned>(std::min(kPart, piece.size() - at));
            if (gzwrite(f, piece.data() + at, n) != static_cast<int>(n))
                return false;
        }
        return true;
    });
    try {
        make(out);
    } catch (...) {
        gzclose(f);
        std::remove(path.c_str());
        throw;
    }
    bool const ok = out.finish();
    int const cause = errno;
    if (gzclose(f) != Z_OK || !ok) {
        if (!ok)
            errno = cause;
        return false;
    }
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool const synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool writeXpjFile(std::string const& path, std::string const& text) {
    return writeXpjFile(path, [&](XpjTextOut& out) {
        // Handed on whole: no copy into the out's text.
        std::string_view rest = text;
        while (!rest.empty()) {
            std::size_t const n = std::min(rest.size(), XpjTextOut::kPiece);
            out.text().assign(rest.substr(0, n));
            out.spill();
            rest.remove_prefix(n);
        }
    });
}

namespace {

Json const* member(Json const& value, char const* key) {
    if (!value.is_object())
        return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

}  // namespace

std::string jsonString(Json const& value, char const* key, std::string const& fallback) {
    Json const* m = member(value, key);
    return m && m->is_string() ? m->get_ref<Json::string_t const&>() : fallback;
}

bool jsonBool(Json const& value, char const* key, bool fallback) {
    Json const* m = member(value, key);
    return m && m->is_boolean() ? m->get<bool>() : fallback;
}

std::int32_t jsonInt(Json const& value, char const* key, std::int32_t fallback) {
    Json const* m = member(value, key);
    if (!m || !m->is_number())
        return fallback;
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    if (m->is_number_unsigned()) {
        auto const u = m->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(hi) ? hi : static_cast<std::int32_t>(u);
    }
    if (m->is_number_integer()) {
        auto const i = m->get<std::int64_t>();
        return i < lo ? lo : i > hi ? hi : static_cast<std::int32_t>(i);
    }
    double const d = std::trunc(m->get<double>());
    if (std::isnan(d))
        return fallback;
    return d <= lo ? lo : d >= hi ? hi : static_cast<std::int32_t>(d);
}

double jsonNumber(Json const& value, char const* key, double fallback) {
    Json const* m = member(value, key);
    return m && m->is_number() ? m->get<double>() : fallback;
}

}  // namespace orvl
