#include "files/xpj/XpjContainer.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "files/ProjectJson.h"

namespace orvl {

using Json = nlohmann::json;

bool isGzipFile(std::string const& path) {
    unsigned char magic[2] = {0, 0};
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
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
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return fail("cannot open " + path);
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

}  // namespace

bool parseXpjJson(char const* first, char const* last, Json& out, std::string* error) {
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

std::string packXpjText(std::string const& header, Json& tree) {
    zeroNonFinite(tree);
    std::string text = header.empty() ? std::string(kXpjDefaultHeader) : header;
    text += dumpCompact(tree);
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
