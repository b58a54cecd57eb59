/*
 * Parses JSON text in one pass into a flat array of nodes, each container directly followed by
 * everything inside it, so a tree is walked by adding node counts instead of following pointers.
 * Parser does the reading, and the JsonDoc functions set it up to build all nodes, to leave chosen
 * parts as unparsed text, or only to check. Json then answers lookups on the finished nodes. Nodes
 * point into the caller's text, or into the library value given to adopt, so that source must
 * outlive them. Parsing again into the same JsonDoc replaces its nodes. Syntax errors are thrown
 * as JsonSyntaxError.
 */
#include "files/JsonTree.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <nlohmann/json.hpp>

#include "files/JsonScan.h"

namespace orvl::jsonread {

namespace {

// Objects with this many members or more are looked up by halving.
constexpr std::uint32_t kIndexedMembers = 8;

// Byte classes inside a string: 0 plain, 1 the closing quote, 2 an escape,
// 3 a control character, 4 the first byte of a multi-byte sequence.
constexpr auto kStringClass = [] {
    // Everything not set below stays 0, so 0x7F counts as plain, as JSON allows. Bytes from 0x80
    // up are only marked here; utf8Length decides whether they form a valid sequence.
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[static_cast<std::size_t>(c)] = 3;
    t['"'] = 1;
    t['\\'] = 2;
    for (int c = 0x80; c < 0x100; ++c)
        t[static_cast<std::size_t>(c)] = 4;
    return t;
}();

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Byte order of two keys (they are short, so a plain loop beats memcmp).
int compareKeys(char const* a, std::size_t an, char const* b, std::size_t bn) {
    // Bytes compare as unsigned, so that non-ASCII keys sort after ASCII ones, and a key sorts
    // before a longer one that starts with it: "ab" comes before "abc". The index, the early stop
    // in member and the ascending check all rely on this one order.
    std::size_t const n = an < bn ? an : bn;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    return an < bn ? -1 : (an > bn ? 1 : 0);
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal whose digits fit in 53 bits with a power of ten up to 22 is
// exact as two doubles, so one multiplication or division rounds it
// correctly; anything else goes to from_chars.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Expects a number whose grammar number() has already checked; it tests neither for missing digits
// nor for stray characters. False means that the fast way cannot promise correct rounding, not
// that the number is bad. "1.5e3" gathers mantissa 15 and exponent -1 + 3 = 2, giving 15 * 100 =
// 1500.
bool fastDecimal(char const* p, char const* end, double& out) {
    bool const negative = *p == '-';
    if (negative)
        ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    for (; p != end && isDigit(*p); ++p) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        // Leading zeros are not counted, so "0.00012" has two digits, not six. A long mantissa may
        // wrap around, but by then the count is past 15 and the result is refused below.
        if (mantissa)
            ++digits;
    }
    if (p != end && *p == '.') {
        for (++p; p != end && isDigit(*p); ++p) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            if (mantissa)
                ++digits;
            --exponent;
        }
    }
    // After the digits and the fraction only an exponent can be left, so the letter is stepped
    // over without a test.
    if (p != end) {
        ++p;  // e or E
        bool const minus = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;
        int e = 0;
        for (; p != end; ++p) {
            e = e * 10 + (*p - '0');
            // Stops long before the int could overflow; so large an exponent is beyond the table
            // anyway.
            if (e > 1000)
                return false;
        }
        exponent += minus ? -e : e;
    }
    if (digits > 15 || mantissa >= (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22)
        return false;
    double v = static_cast<double>(mantissa);
    v = exponent < 0 ? v / kPow10[-exponent] : v * kPow10[exponent];
    // The sign is put on last, so "-0.0" keeps its negative zero.
    out = negative ? -v : v;
    return true;
}

// Expects a code point up to U+10FFFF that is no surrogate; the string reader rejects lone
// surrogates before it calls this. U+00E9 becomes the bytes C3 A9, and U+1F600 becomes F0 9F 98
// 80.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// One pass over a value: builds nodes into `doc`, or only checks the text when
// `doc` is null. Nesting is kept on an explicit stack, so any depth parses.
class Parser {
public:
    // JsonDoc::nextElement reports its own errors through the private failAt.
    friend class JsonDoc;
    // The text read runs from `at` to `end`; `origin` serves only to count lines and columns in
    // messages, so a record from the middle of a file is reported at its place in the whole file.
    Parser(char const* origin, char const* at, char const* end, JsonDoc* doc)
        : origin_(origin), p_(at), end_(end), doc_(doc) {}

    void deferAtRoot(std::span<char const* const> keys) { deferKeys_ = keys; }
    // Nodes only for values down to this level (the root is level 1), 0 for
    // all; deeper containers get one node holding their text.
    void buildLevels(std::uint32_t levels) { buildLevels_ = levels; }
    // Containers nested deeper than this fail, 0 for no limit.
    void limitDepth(std::uint32_t depth) { maxDepth_ = depth; }

    char const* value();
    void skipBom();
    void expectEnd() {
        skipSpace();
        // A NUL byte ends the input, as it does for the JSON library (a text
        // padded with zeros reads as before).
        if (p_ != end_ && *p_ != '\0')
            fail(p_, "unexpected text after the document");
    }

private:
    // One open container. `count` grows as each member or element is completed, and `ascending`
    // stays true only while every key sorts strictly after the one before. `node` is a number and
    // not a pointer, so it stays valid while nodes are added; it means something only when `built`
    // is set.
    struct Frame {
        std::uint32_t node;
        std::uint32_t count;
        bool object;
        bool ascending = true;
        char const* lastKey = nullptr;
        std::uint32_t lastKeyLen = 0;
        bool built = false;     // the container has a node
        bool children = false;  // and so have its members or elements
    };

    [[noreturn]] static void failAt(char const* origin, char const* at, std::string const& what);
    [[noreturn]] void fail(char const* at, std::string const& what) const { failAt(origin_, at, what); }
    void skipSpace() {
        while (p_ != end_ && isSpace(*p_))
            ++p_;
    }
    // Whether the value starting now gets a node.
    bool building() const { return doc_ && (buildLevels_ == 0 || stack_.size() < buildLevels_); }
    Json& push(Json::Kind kind);
    void openContainer(bool object);
    // Reads the key of the next member into pendingKey_.
    void memberKey();
    void string(bool isKey);
    void number();
    void literal();
    void deferredList();
    bool atDeferredMember() const;

    char const* origin_;
    char const* p_;
    char const* end_;
    JsonDoc* doc_;
    std::uint32_t buildLevels_ = 0;
    std::uint32_t maxDepth_ = 0;
    std::span<char const* const> deferKeys_;
    std::vector<Frame> stack_;
    // Node numbers of the members of the objects open on the stack.
    std::vector<std::uint32_t> members_;
    char const* pendingKey_ = nullptr;
    std::uint32_t pendingKeyLen_ = 0;
    std::string scratch_;
};

void Parser::failAt(char const* origin, char const* at, std::string const& what) {
    int line = 1;
    char const* lineStart = origin;
    for (char const* q = origin; q < at; ++q)
        if (*q == '\n') {
            ++line;
            lineStart = q + 1;
        }
    throw JsonSyntaxError("parse error at line " + std::to_string(line) + ", column " +
                          std::to_string(at - lineStart + 1) + ": " + what);
}

void Parser::skipBom() {
    // No JSON value starts with 0xEF, so a mark that is cut short or wrong can be reported as such
    // at once.
    if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) {
        if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF)
            fail(p_, "invalid byte order mark");
        p_ += 3;
    }
}

// Adds the node for the value being read and gives it the waiting key. The key is cleared here so
// that it cannot stick to a later array element. The returned reference is for immediate use,
// before another node is added.
Json& Parser::push(Json::Kind kind) {
    // When the parent is an object, the new node's number is noted, so that its closing bracket
    // can build the lookup index from it.
    if (!stack_.empty() && stack_.back().object)
        members_.push_back(static_cast<std::uint32_t>(doc_->nodes_.size()));
    Json& n = doc_->nodes_.emplace_back();
    n.kind_ = kind;
    n.key_ = pendingKey_;
    n.keyLen_ = pendingKeyLen_;
    pendingKey_ = nullptr;
    pendingKeyLen_ = 0;
    return n;
}

void Parser::openContainer(bool object) {
    // The stack does not yet hold the new container. With a limit of 2, two nested containers pass
    // and the third fails.
    if (maxDepth_ != 0 && stack_.size() >= maxDepth_)
        fail(p_, "nesting deeper than " + std::to_string(maxDepth_) + " levels");
    std::uint32_t node = 0;
    // Asked before the frame goes on the stack, this answers for the container itself; the same
    // question after the push answers for its contents. Where the two differ, the container is the
    // deepest level with nodes and is marked as deferred.
    bool const built = building();
    if (built) {
        node = static_cast<std::uint32_t>(doc_->nodes_.size());
        Json& n = push(object ? Json::Kind::Object : Json::Kind::Array);
        n.span_ = p_;
    }
    stack_.push_back({node, 0, object, true, nullptr, 0, built, false});
    stack_.back().children = building();
    if (built && !stack_.back().children) {
        Json& n = doc_->nodes_[node];
        n.deferred_ = true;
        // A deferred node remembers the origin, so that a later check of its text can still report
        // lines and columns of the whole document.
        n.v_.s = origin_;
    }
    ++p_;
}

void Parser::memberKey() {
    skipSpace();
    if (p_ == end_)
        fail(p_, "unexpected end of input; expected a key");
    if (*p_ != '"')
        fail(p_, "expected a key in quotes");
    // Called while the object is already on the stack, so an escaped key is decoded and kept
    // exactly when the members get nodes.
    string(true);
    Frame& f = stack_.back();
    // An equal key clears the flag as well as a smaller one, so `ascending` also promises that no
    // key is repeated. The search that stops early and the one by halving depend on that.
    if (f.lastKey && compareKeys(f.lastKey, f.lastKeyLen, pendingKey_, pendingKeyLen_) >= 0)
        f.ascending = false;
    f.lastKey = pendingKey_;
    f.lastKeyLen = pendingKeyLen_;
    skipSpace();
    if (p_ == end_ || *p_ != ':')
        fail(p_, "expected ':' after a key");
    ++p_;
}

void Parser::string(bool isKey) {
    // p_ stays on the opening quote until the whole string has been read, since both the start of
    // the data and the recorded span are taken from it.
    char const* const open = p_;
    auto const* s = reinterpret_cast<unsigned char const*>(p_ + 1);
    auto const* const end = reinterpret_cast<unsigned char const*>(end_);
    // Plain run: no escapes, so the value is the text itself.
    while (true) {
        if (s == end)
            fail(reinterpret_cast<char const*>(s), "unexpected end of input in a string");
        std::uint8_t const k = kStringClass[*s];
        if (k == 0) {
            ++s;
        } else if (k == 4) {
            std::size_t const n = utf8Length(s, end);
            if (!n)
                fail(reinterpret_cast<char const*>(s), "invalid string: ill-formed UTF-8 byte");
            s += n;
        } else {
            break;
        }
    }
    char const* data = p_ + 1;
    std::size_t len = static_cast<std::size_t>(reinterpret_cast<char const*>(s) - data);
    // The first escape forces a decoded copy. The run read so far is copied in one go, and the
    // loop below continues from the backslash. scratch_ is a member so that its memory is reused
    // from string to string.
    if (*s == '\\') {
        scratch_.assign(data, len);
        while (true) {
            if (s == end)
                fail(reinterpret_cast<char const*>(s), "unexpected end of input in a string");
            unsigned char const c = *s;
            std::uint8_t const k = kStringClass[c];
            if (k == 1)
                break;
            if (k == 3)
                fail(reinterpret_cast<char const*>(s), "invalid string: control character must be escaped");
            if (k == 4) {
                std::size_t const n = utf8Length(s, end);
                if (!n)
                    fail(reinterpret_cast<char const*>(s), "invalid string: ill-formed UTF-8 byte");
                scratch_.append(reinterpret_cast<char const*>(s), n);
                s += n;
                continue;
            }
            if (k == 0) {
                scratch_ += static_cast<char>(c);
                ++s;
                continue;
            }
            // An escape.
            char const* const at = reinterpret_cast<char const*>(s);
            if (end - s < 2)
                fail(at, "unexpected end of input in a string");
            char const e = static_cast<char>(s[1]);
            s += 2;
            switch (e) {
            case '"': scratch_ += '"'; break;
            case '\\': scratch_ += '\\'; break;
            case '/': scratch_ += '/'; break;
            case 'b': scratch_ += '\b'; break;
            case 'f': scratch_ += '\f'; break;
            case 'n': scratch_ += '\n'; break;
            case 'r': scratch_ += '\r'; break;
            case 't': scratch_ += '\t'; break;
            case 'u': {
                // Reads four hex digits of either case and moves past them; on failure `s` stays
                // where it was. "00e9" gives 0xE9.
                auto hex4 = [&](std::uint32_t& out) {
                    if (end - s < 4)
                        return false;
                    out = 0;
                    for (int i = 0; i < 4; ++i) {
                        unsigned char const h = s[i];
                        std::uint32_t d;
                        if (h >= '0' && h <= '9')
                            d = h - '0';
                        else if (h >= 'a' && h <= 'f')
                            d = h - 'a' + 10;
                        else if (h >= 'A' && h <= 'F')
                            d = h - 'A' + 10;
                        else
                            return false;
                        out = out * 16 + d;
                    }
                    s += 4;
                    return true;
                };
                std::uint32_t cp;
                if (!hex4(cp))
                    fail(at, "invalid string: '\\u' must be followed by 4 hex digits");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low;
                    if (end - s < 2 || s[0] != '\\' || s[1] != 'u')
                        fail(at, "invalid string: a high surrogate must be followed by a low one");
                    s += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        fail(at, "invalid string: a high surrogate must be followed by a low one");
                    // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    fail(at, "invalid string: a low surrogate must follow a high one");
                }
                appendUtf8(scratch_, cp);
                break;
            }
            default: fail(at, "invalid string: forbidden escape");
            }
        }
        // Nodes point at the kept copy, so it must not move while the document is in use. Without
        // a node, `data` stays on the raw text while `len` is the decoded length; decoding never
        // makes a string longer, so comparing such a key stays within the text.
        if (building()) {
            std::string const& kept = doc_->decoded_.emplace_back(scratch_);
            data = kept.data();
        }
        len = scratch_.size();
    } else if (*s != '"') {
        fail(reinterpret_cast<char const*>(s), "invalid string: control character must be escaped");
    }
    p_ = reinterpret_cast<char const*>(s) + 1;
    // Nodes store lengths in 32 bits, so a longer string is an error and is not cut short.
    if (len > 0xFFFFFFFFu)
        fail(open, "string too long");
    if (isKey) {
        pendingKey_ = data;
        pendingKeyLen_ = static_cast<std::uint32_t>(len);
        return;
    }
    if (building()) {
        Json& n = push(Json::Kind::String);
        n.v_.s = data;
        n.len_ = static_cast<std::uint32_t>(len);
        n.span_ = open;
        // The span includes both quotes, unlike len_. It is capped rather than allowed to wrap,
        // because escapes can make the raw text much longer than the value.
        n.bytes_ = static_cast<std::uint32_t>(std::min<std::size_t>(p_ - open, 0xFFFFFFFFu));
    }
}

namespace {

// A number from_chars finds out of range: too small rounds to zero as strtod
// does; too large is an error. The decimal exponent of the leading digit
// tells which.
double outOfRange(char const* start, char const* q, bool negative) {
    long exponent = 0;
    char const* m = start + (negative ? 1 : 0);
    // Without an exponent `e` equals `q`, and without a point `dot` equals `e`, so the digits
    // before the point always end at `dot`.
    char const* e = std::find_if(m, q, [](char c) { return c == 'e' || c == 'E'; });
    if (e != q) {
        char const* x = e + 1;
        bool const minus = *x == '-';
        if (*x == '+' || *x == '-')
            ++x;
        // The cap keeps the sum from overflowing however many digits the exponent has.
        for (; x != q; ++x)
            exponent = std::min(exponent * 10 + (*x - '0'), 100000000L);
        if (minus)
            exponent = -exponent;
    }
    char const* dot = std::find(m, e, '.');
    char const* firstNonZero = std::find_if(m, e, [](char c) { return c >= '1' && c <= '9'; });
    long lead = 0;
    // `lead` is the power of ten of the first non-zero digit: 2 for "123", -3 for "0.001". So
    // "1e400" gives 400 + 0 and throws, while "0.001e-400" gives -403 and becomes zero.
    if (firstNonZero < dot)
        lead = static_cast<long>(dot - firstNonZero) - 1;
    else if (firstNonZero != e)
        lead = -static_cast<long>(firstNonZero - dot);
    if (exponent + lead >= 0)
        throw JsonSyntaxError("[json.exception.out_of_range.406] number overflow parsing '" +
                              std::string(start, q) + "'");
    return negative ? -0.0 : 0.0;
}

}  // namespace

// Checks the grammar and gathers the value in the same pass, then takes the cheapest exact way to
// a node: a small whole number, a 64-bit whole number, a short decimal, and last from_chars.
// Numbers without '.' or exponent stay integers where they fit, Integer when negative and Unsigned
// otherwise.
void Parser::number() {
    char const* const start = p_;
    char const* q = p_;
    bool const negative = *q == '-';
    if (negative)
        ++q;
    if (q == end_ || !isDigit(*q))
        fail(q, "invalid number: expected a digit");
    // The digits are gathered on the way as fastDecimal gathers them: the
    // value of a whole number (used up to 18 digits), and of a decimal
    // without an exponent.
    char const* const digits = q;
    std::uint64_t mantissa = 0;
    int significant = 0;
    int exponent = 0;
    // A leading zero stands alone. In "012" the number ends after the 0, and value() then fails on
    // the 1 because it expects a comma or the end.
    if (*q == '0') {
        ++q;
    } else {
        for (; q != end_ && isDigit(*q); ++q) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
            ++significant;
        }
    }
    std::uint64_t const whole18 = mantissa;
    bool whole = true;
    if (q != end_ && *q == '.') {
        whole = false;
        ++q;
        if (q == end_ || !isDigit(*q))
            fail(q, "invalid number: expected a digit after '.'");
        for (; q != end_ && isDigit(*q); ++q) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
            if (mantissa)
                ++significant;
            --exponent;
        }
    }
    bool scaled = false;
    if (q != end_ && (*q == 'e' || *q == 'E')) {
        whole = false;
        scaled = true;
        ++q;
        if (q != end_ && (*q == '+' || *q == '-'))
            ++q;
        if (q == end_ || !isDigit(*q))
            fail(q, "invalid number: expected a digit in the exponent");
        while (q != end_ && isDigit(*q))
            ++q;
    }
    p_ = q;
    if (!building()) {
        // A check refuses what a build refuses: a number too large for a double.
        if (double d; (scaled || q - digits > 308) && std::from_chars(start, q, d).ec == std::errc::result_out_of_range)
            (void)outOfRange(start, q, negative);
        return;
    }
    // 18 digits stay below 10^18, which is less than 2^63, so the gathered value did not wrap and
    // can be negated.
    if (whole && q - digits <= 18) {
        // Up to 18 digits fit without overflow checks.
        if (negative)
            push(Json::Kind::Integer).v_.i = -static_cast<std::int64_t>(whole18);
        else
            push(Json::Kind::Unsigned).v_.u = whole18;
        return;
    }
    // Longer whole numbers go through the checked conversion. 18446744073709551615 is still
    // Unsigned; one more does not fit, falls through and becomes a Float.
    if (whole) {
        if (negative) {
            std::int64_t v;
            if (std::from_chars(start, q, v).ec == std::errc()) {
                push(Json::Kind::Integer).v_.i = v;
                return;
            }
        } else {
            std::uint64_t v;
            if (std::from_chars(start, q, v).ec == std::errc()) {
                push(Json::Kind::Unsigned).v_.u = v;
                return;
            }
        }
    }
    // Without an exponent in the text the scale is zero or negative, so dividing is enough:
    // "12.50" is 1250 / 100 = 12.5. The digit count also rules out a mantissa that wrapped.
    if (!scaled && significant <= 15 && mantissa < (std::uint64_t{1} << 53) && exponent >= -22) {
        double const v = static_cast<double>(mantissa) / kPow10[-exponent];
        push(Json::Kind::Float).v_.f = negative ? -v : v;
        return;
    }
    if (double fast; fastDecimal(start, q, fast)) {
        push(Json::Kind::Float).v_.f = fast;
        return;
    }
    double d = 0.0;
    auto const r = std::from_chars(start, q, d);
    if (r.ec == std::errc::result_out_of_range) {
        d = outOfRange(start, q, negative);
    } else if (r.ec != std::errc() || r.ptr != q) {
        fail(start, "invalid number");
    }
    push(Json::Kind::Float).v_.f = d;
}

void Parser::literal() {
    auto match = [&](char const* word, std::size_t n) {
        // The length is tested first, so that memcmp does not read past the end of a text that
        // stops at "tru". What follows the word is left to value(): in "trueish" it fails on the
        // "i".
        return static_cast<std::size_t>(end_ - p_) >= n && std::memcmp(p_, word, n) == 0;
    };
    if (match("true", 4)) {
        p_ += 4;
        if (building())
            push(Json::Kind::Bool).v_.b = true;
    } else if (match("false", 5)) {
        p_ += 5;
        if (building())
            push(Json::Kind::Bool).v_.b = false;
    } else if (match("null", 4)) {
        p_ += 4;
        if (building())
            push(Json::Kind::Null);
    } else {
        fail(p_, "invalid literal");
    }
}

bool Parser::atDeferredMember() const {
    // Only a list that is a direct member of the root object qualifies. A stack of one means just
    // the root is open, and a listed key whose value is no list is parsed as usual.
    if (deferKeys_.empty() || stack_.size() != 1 || !stack_[0].object || !pendingKey_ || p_ == end_ || *p_ != '[')
        return false;
    std::string_view const key(pendingKey_, pendingKeyLen_);
    return std::any_of(deferKeys_.begin(), deferKeys_.end(), [&](char const* k) { return key == k; });
}

// Byte classes outside strings while a list is skipped: 1 quote, 2 an
// opening bracket, 3 a closing one, 4 a comma.
constexpr auto kSkipClass = [] {
    std::array<std::uint8_t, 256> t{};
    t['"'] = 1;
    t['['] = t['{'] = 2;
    t[']'] = t['}'] = 3;
    t[','] = 4;
    return t;
}();

// A list taken whole by its brackets (strings skipped), parsed later record by record.
void Parser::deferredList() {
    char const* const open = p_;
    char const* q = p_ + 1;
    while (q != end_ && isSpace(*q))
        ++q;
    bool const empty = q != end_ && *q == ']';
    std::size_t depth = 1;
    std::uint32_t commas = 0;
    for (; q != end_; ++q) {
        std::uint8_t const k = kSkipClass[static_cast<unsigned char>(*q)];
        if (k == 0)
            continue;
        if (k == 1) {
            for (++q; q != end_ && *q != '"'; ++q)
                if (*q == '\\' && ++q == end_)
                    break;
            if (q == end_)
                break;
        } else if (k == 2) {
            ++depth;
        } else if (k == 3) {
            if (--depth == 0)
                break;
        } else if (depth == 1) {
            ++commas;
        }
    }
    if (q == end_)
        fail(q, "unexpected end of input");
    p_ = q + 1;
    Json& n = push(Json::Kind::Array);
    n.deferred_ = true;
    n.span_ = open;
    n.v_.s = origin_;
    n.len_ = empty ? 0 : commas + 1;
    n.bytes_ = static_cast<std::uint32_t>(p_ - open);
}

// Reads one value from p_ and returns the position just after it; text that follows is for the
// caller to judge. The outer loop starts a value, and the inner loop finishes it and closes the
// containers that end with it, until a comma asks for another value.
char const* Parser::value() {
    stack_.clear();
    while (true) {
        skipSpace();
        if (p_ == end_)
            fail(p_, "unexpected end of input; expected a value");
        bool closed = false;
        switch (*p_) {
        case '{':
            openContainer(true);
            skipSpace();
            if (p_ != end_ && *p_ == '}') {
                closed = true;
            } else {
                memberKey();
                // Goes back to the outer loop for the first member's value. A `break` from the
                // switch instead means that a value is complete.
                continue;
            }
            break;
        case '[':
            if (doc_ && atDeferredMember()) {
                deferredList();
                break;
            }
            openContainer(false);
            skipSpace();
            if (p_ != end_ && *p_ == ']')
                closed = true;
            else
                continue;
            break;
        case '"': string(false); break;
        case 't':
        case 'f':
        case 'n': literal(); break;
        default:
            if (*p_ == '-' || isDigit(*p_))
                number();
            else
                fail(p_, std::string("unexpected character '") + *p_ + "'; expected a value");
        }
        // A value is complete (or a container closes at once); close what ends here.
        while (true) {
            if (closed) {
                // Copied, because the pop below ends the life of the frame in the stack.
                Frame const f = stack_.back();
                stack_.pop_back();
                ++p_;
                pendingKey_ = nullptr;  // a member key of a container without nodes
                pendingKeyLen_ = 0;
                if (f.built) {
                    Json& n = doc_->nodes_[f.node];
                    n.len_ = f.count;
                    n.ascending_ = f.object && f.ascending;
                    if (f.object && f.children) {
                        // Inner objects have already removed their own entries, so the last
                        // f.count entries are exactly this object's members.
                        std::size_t const first = members_.size() - f.count;
                        if (n.ascending_ && f.count >= kIndexedMembers) {
                            // The index holds distances from the object's node. Its start is kept
                            // as a position, since index_ can still grow; linkIndexes makes it a
                            // pointer once parsing is done.
                            doc_->indexed_.emplace_back(f.node, static_cast<std::uint32_t>(doc_->index_.size()));
                            for (std::size_t k = first; k < members_.size(); ++k)
                                doc_->index_.push_back(members_[k] - f.node);
                        }
                        members_.resize(first);
                    }
                    // The count includes the container itself. {"a":1,"b":[2,3]} makes five nodes:
                    // the object has 5, the list 3, and adding that to a node's address leads to
                    // its next sibling.
                    n.nodes_ = static_cast<std::uint32_t>(doc_->nodes_.size() - f.node);
                    n.bytes_ = static_cast<std::uint32_t>(std::min<std::size_t>(p_ - n.span_, 0xFFFFFFFFu));
                }
                closed = false;
            }
            if (stack_.empty())
                return p_;
            Frame& top = stack_.back();
            ++top.count;
            skipSpace();
            if (p_ == end_)
                fail(p_, "unexpected end of input");
            char const c = *p_;
            if (c == ',') {
                ++p_;
                // After a comma a key must follow, and in a list the outer loop demands a value,
                // so a trailing comma is an error in both.
                if (top.object)
                    memberKey();
                break;
            }
            if (c == (top.object ? '}' : ']')) {
                closed = true;
                continue;
            }
            fail(p_, top.object ? "expected ',' or '}'" : "expected ',' or ']'");
        }
    }
}

// --- Json ------------------------------------------------------------------

char const* Json::typeName() const {
    switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Bool: return "boolean";
    case Kind::Integer:
    case Kind::Unsigned:
    case Kind::Float: return "number";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
    }
    return "null";
}

// For strings this is 1, not the length, and null has none, as in nlohmann's library. A deferred
// list still gives its element count although its elements have no nodes.
std::size_t Json::size() const {
    switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Array:
    case Kind::Object: return len_;
    default: return 1;
    }
}

// Steps over i siblings, so the cost grows with i and a whole list is better read by iterating.
// There is no range check: i must be below size(), and the elements must have nodes.
Json const& Json::operator[](std::size_t i) const {
    Json const* at = this + 1;
    while (i-- > 0)
        at += at->nodes_;
    return *at;
}

Json const* Json::member(std::string_view key) const {
    Json const* const last = this + nodes_;
    // Halving over the distances stored at parse time; linkIndexes must have run. Such objects
    // have strictly ascending keys, so the first match is the only one.
    if (indexed_) {
        std::uint32_t lo = 0, hi = len_;
        while (lo < hi) {
            std::uint32_t const mid = (lo + hi) / 2;
            Json const* at = this + v_.index[mid];
            int const c = compareKeys(at->key_, at->keyLen_, key.data(), key.size());
            if (c == 0)
                return at;
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return nullptr;
    }
    if (ascending_) {
        // Keys in order, each once (as the program writes them): stop at the
        // first key past it. A search goes on from where the last one stopped
        // when the key sorts after that place, so reading keys in order costs
        // one step each.
        Json const* at = this + hint_;
        // The order of the tests matters: an empty object has no member to compare and is caught
        // by hint_ == 1. If the last search stopped at "b", a search for "c" goes on from there,
        // while one for "a" starts again at the first member.
        if (hint_ == 1 || at == last || compareKeys(at->key_, at->keyLen_, key.data(), key.size()) > 0)
            at = this + 1;
        for (; at != last; at += at->nodes_) {
            int const c = compareKeys(at->key_, at->keyLen_, key.data(), key.size());
            if (c >= 0) {
                // A key that is missing also moves the hint, to the first key after it, so later
                // keys still continue from there.
                hint_ = static_cast<std::uint32_t>(at - this);
                return c == 0 ? at : nullptr;
            }
        }
        return nullptr;
    }
    // Keys out of order or repeated: every member is looked at and the last match wins, the same
    // choice that sortedMembers makes.
    Json const* found = nullptr;
    for (Json const* at = this + 1; at != last; at += at->nodes_)
        if (at->keyLen_ == key.size() && compareKeys(at->key_, at->keyLen_, key.data(), key.size()) == 0)
            found = at;
    return found;
}

std::vector<Json const*> Json::sortedMembers() const {
    std::vector<Json const*> all;
    all.reserve(len_);
    for (Json const& m : *this)
        all.push_back(&m);
    // The sort must be stable: equal keys keep their order in the text, so the last of each run is
    // the one that counts. {"b":1,"a":2,"b":3} gives a:2 and b:3.
    std::stable_sort(all.begin(), all.end(), [](Json const* a, Json const* b) { return a->key() < b->key(); });
    std::vector<Json const*> out;
    out.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (i + 1 == all.size() || all[i + 1]->key() != all[i]->key())
            out.push_back(all[i]);
    return out;
}

// --- JsonDoc ---------------------------------------------------------------

Json const& JsonDoc::parse(std::string_view text) { return parseProject(text, {}); }

// Must run after the parse, when index_ has its final size; a pointer taken earlier could be left
// behind as it grows.
void JsonDoc::linkIndexes() {
    for (auto const& [node, start] : indexed_) {
        nodes_[node].v_.index = index_.data() + start;
        nodes_[node].indexed_ = true;
    }
}

// The root returned is valid until this document is filled again. If parsing throws, the nodes
// built so far remain, and the next call clears them.
Json const& JsonDoc::parseProject(std::string_view text, std::span<char const* const> deferredKeys) {
    nodes_.clear();
    decoded_.clear();
    index_.clear();
    indexed_.clear();
    Parser parser(text.data(), text.data(), text.data() + text.size(), this);
    parser.deferAtRoot(deferredKeys);
    parser.skipBom();
    parser.value();
    parser.expectEnd();
    linkIndexes();
    return nodes_.front();
}

// With levels 2, the root and its direct members get nodes, and containers among those members
// only hold their text. The depth limit applies to all nesting, including the parts without nodes.
Json const& JsonDoc::parseOutline(std::string_view text, std::uint32_t levels, std::uint32_t maxDepth) {
    nodes_.clear();
    decoded_.clear();
    index_.clear();
    indexed_.clear();
    Parser parser(text.data(), text.data(), text.data() + text.size(), this);
    parser.buildLevels(levels);
    parser.limitDepth(maxDepth);
    parser.skipBom();
    parser.value();
    parser.expectEnd();
    linkIndexes();
    return nodes_.front();
}

// Checks one value and returns the position after it. With no document given, the parser adds no
// nodes, and the answer can go to nextElement as `after`.
char const* JsonDoc::skipValue(char const* origin, char const* first, char const* last, std::uint32_t maxDepth) {
    Parser parser(origin, first, last, nullptr);
    parser.limitDepth(maxDepth);
    return parser.value();
}

// Parses a single value, such as one record of a deferred list, and does not look at what follows
// it. Nodes of the record before are dropped, so take what is needed from them first.
char const* JsonDoc::parseValue(char const* origin, char const* first, char const* last) {
    nodes_.clear();
    decoded_.clear();
    index_.clear();
    indexed_.clear();
    Parser parser(origin, first, last, this);
    char const* const end = parser.value();
    linkIndexes();
    return end;
}

// Builds the same node layout from a library value without copying strings or keys. The value must
// stay alive and unchanged while the nodes are used.
Json const& JsonDoc::adopt(nlohmann::json const& value) {
    nodes_.clear();
    decoded_.clear();
    index_.clear();
    indexed_.clear();
    using Library = nlohmann::json;
    struct Frame {
        Library const* container;
        Library::const_iterator next;
        std::uint32_t node;
    };
    std::vector<Frame> stack;
    auto add = [&](Library const& v, std::string const* key) {
        auto const index = static_cast<std::uint32_t>(nodes_.size());
        Json& n = nodes_.emplace_back();
        if (key) {
            n.key_ = key->data();
            n.keyLen_ = static_cast<std::uint32_t>(key->size());
        }
        switch (v.type()) {
        case Library::value_t::boolean:
            n.kind_ = Json::Kind::Bool;
            n.v_.b = v.get<bool>();
            break;
        case Library::value_t::number_integer:
            n.kind_ = Json::Kind::Integer;
            n.v_.i = v.get<std::int64_t>();
            break;
        case Library::value_t::number_unsigned:
            n.kind_ = Json::Kind::Unsigned;
            n.v_.u = v.get<std::uint64_t>();
            break;
        case Library::value_t::number_float:
            n.kind_ = Json::Kind::Float;
            n.v_.f = v.get<double>();
            break;
        case Library::value_t::string: {
            auto const& str = v.get_ref<Library::string_t const&>();
            n.kind_ = Json::Kind::String;
            n.v_.s = str.data();
            n.len_ = static_cast<std::uint32_t>(str.size());
            break;
        }
        case Library::value_t::array:
        case Library::value_t::object:
            n.kind_ = v.is_object() ? Json::Kind::Object : Json::Kind::Array;
            n.ascending_ = v.is_object();  // the library keeps keys sorted, each once
            n.v_.lib = &v;
            n.len_ = static_cast<std::uint32_t>(v.size());
            stack.push_back({&v, v.begin(), index});
            break;
        default:
            break;
        }
    };
    add(value, nullptr);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.container->end()) {
            // Everything added since the container's own node lies inside it, so the difference is
            // its node count; an empty container gets 1.
            nodes_[f.node].nodes_ = static_cast<std::uint32_t>(nodes_.size() - f.node);
            stack.pop_back();
            continue;
        }
        // The iterator moves on before add is called, because add may push onto the stack and
        // leave `f` dangling. Nothing below uses `f` after that call.
        auto const it = f.next++;
        if (f.container->is_object()) {
            // The key lives in the library's object for as long as the value does.
            std::string const& key = it.key();
            add(*it, &key);
        } else {
            add(*it, nullptr);
        }
    }
    return nodes_.front();
}

// Runs the same parser without a document, so text that passes here has the syntax that parse
// accepts. The result is the absence of an exception.
void JsonDoc::validate(std::string_view text) {
    Parser parser(text.data(), text.data(), text.data() + text.size(), nullptr);
    parser.skipBom();
    parser.value();
    parser.expectEnd();
}

// Reads the span that the node holds, so the original text must still be there. The stored origin
// makes an error show its line in the whole document.
void JsonDoc::validate(Json const& deferred) {
    char const* const first = deferred.span_;
    Parser parser(deferred.v_.s, first, first + deferred.bytes_, nullptr);
    parser.value();
}

// Returns where the first element starts, or null when only blanks stand between the brackets.
// `end` lies just past the closing bracket, so p + 1 == end means that p is on that bracket.
char const* JsonDoc::firstElement(Json const& list) {
    char const* p = list.span_ + 1;
    char const* const end = list.span_ + list.bytes_;
    while (p != end && isSpace(*p))
        ++p;
    return p + 1 == end && *p == ']' ? nullptr : p;
}

// `after` is the position that parseValue or skipValue returned for the element before. The result
// is the place after the comma, blanks included, or null at the closing bracket; anything else
// between elements throws.
char const* JsonDoc::nextElement(Json const& list, char const* after) {
    char const* p = after;
    char const* const end = list.span_ + list.bytes_;
    while (p != end && isSpace(*p))
        ++p;
    if (p != end && *p == ',')
        return p + 1;
    if (p + 1 == end && *p == ']')
        return nullptr;
    Parser::failAt(list.v_.s, p, "expected ',' or ']'");
}

// Points at the closing bracket itself, not past it. Given as the `last` of a parse, it keeps an
// element from reading beyond its list.
char const* JsonDoc::listEnd(Json const& list) { return list.span_ + list.bytes_ - 1; }
char const* JsonDoc::listOrigin(Json const& list) { return list.v_.s; }

}  // namespace orvl::jsonread
