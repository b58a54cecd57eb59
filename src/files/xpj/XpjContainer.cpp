#include "files/xpj/XpjContainer.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "files/JsonScan.h"
#include "files/ProjectJson.h"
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
    constexpr unsigned kChunk = 65536;
    std::string text;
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
class FastTree {
public:
    FastTree(char const* first, char const* last) : p_(first), end_(last) {}

    bool whole(Json& out) {
        space();
        if (p_ == end_ || static_cast<unsigned char>(*p_) == 0xEF || !value(out, 0))
            return false;
        space();
        return p_ == end_;
    }

private:
    void space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    bool value(Json& out, int depth) {
        if (p_ == end_)
            return false;
        switch (*p_) {
            case '{': return object(out, depth + 1);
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

    bool object(Json& out, int depth) {
        if (depth > kXpjMaxDepth)
            return false;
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
            if (!value(*slot, depth))
                return false;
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
            if (!value(elements.back(), depth))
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
};

}  // namespace

bool parseXpjJson(char const* first, char const* last, Json& out, std::string* error) {
    {
        Json fast;
        if (FastTree(first, last).whole(fast)) {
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

bool parseXpjText(std::string const& text, std::string* header, Json* json) {
    std::size_t const brace = text.find('{');
    if (brace == std::string::npos)
        return false;
    if (header)
        header->assign(text, 0, brace);
    Json parsed;
    if (!parseXpjJson(text.data() + brace, text.data() + text.size(), parsed, nullptr))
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
class CompactPrinter {
public:
    explicit CompactPrinter(std::string& out)
        : out_(out), library_(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace) {}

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
            default: library_.dump(v, false, false, 0); return;
        }
    }

private:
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
};

}  // namespace

std::string packXpjText(std::string const& header, Json& tree) {
    zeroNonFinite(tree);
    std::string text = header.empty() ? std::string(kXpjDefaultHeader) : header;
    CompactPrinter(text).value(tree);
    return text;
}

bool writeXpjFile(std::string const& path, std::string const& text) {
    gzFile f = gzopen(path.c_str(), "wb");
    if (!f)
        return false;
    // gzwrite counts in int: feed a text of any length in pieces.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    bool ok = true;
    for (std::size_t at = 0; ok && at < text.size(); at += kPiece) {
        unsigned const n = static_cast<unsigned>(std::min(kPiece, text.size() - at));
        ok = gzwrite(f, text.data() + at, n) == static_cast<int>(n);
    }
    if (gzclose(f) != Z_OK || !ok)
        return false;
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool const synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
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
