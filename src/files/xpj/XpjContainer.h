#pragma once
// The maker's project file: a gzip stream holding a few header lines and one
// JSON document whose "data" member is the project object. The same container
// carries the program's own document under "orvlProject", so it is both the
// exchange format and the program's project file.

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "files/xpj/XpjPieces.h"
#include "files/xpj/XpjTextOut.h"

namespace orvl {

// The header written when neither the skeleton nor the kept document gives one.
inline constexpr char kXpjDefaultHeader[] = "ACVS\n0.1.0.1233\nSerialisableProjectData\njson\nLinux\n";
// Most decompressed bytes read from one file.
inline constexpr std::size_t kXpjMaxText = 536870912;
// Deepest nesting of arrays and objects taken: printing and freeing a tree
// recurse, and a hostile file must not run them out of stack.
inline constexpr int kXpjMaxDepth = 512;

// True when the file starts with the two gzip bytes 1F 8B.
bool isGzipFile(std::string const& path);

// The whole decompressed text of a file (a plain file is read as it is). On
// failure an empty text and the reason in *error: "cannot open <path>",
// "project file too large" or "damaged file" (a stream failing its check).
std::string readXpjText(std::string const& path, std::string* error, std::size_t limit = kXpjMaxText);

// Strict parse of one JSON value (no comments, only whitespace after it,
// nesting at most kXpjMaxDepth). On failure false, `out` untouched and the
// parser's message in *error. With `pieces`, the clips' event lists may stay
// out of the tree as stand-ins for their text (XpjPieces), which must then
// outlive the tree's use, and the member "orvlProject" of the root's "data"
// may be left null (checked, not built).
bool parseXpjJson(char const* first, char const* last, nlohmann::json& out, std::string* error,
                  XpjPieces* pieces = nullptr);

// A complete .xpj text: *header is set to the bytes before the first "{" once
// one is found; *json is replaced only by a value that parses. True when that
// value is an object with a member "data". `pieces` as for parseXpjJson.
bool parseXpjText(std::string const& text, std::string* header, nlohmann::json* json, XpjPieces* pieces = nullptr);

// The file text of a tree: the header (the default one when empty) followed
// by the tree printed compactly with every non-finite number made 0.0.
std::string packXpjText(std::string const& header, nlohmann::json& tree);
// A value printed as the file text prints it.
std::string printXpjJson(nlohmann::json value);
// The same text appended to the out as it is printed, stand-ins printed as
// the pieces they stand for.
void writeXpjText(std::string const& header, nlohmann::json& tree, XpjPieces const* pieces, XpjTextOut& out);

// Packs a text into a gzip file at `path` (a temporary name; the commit
// renames it) as `make` makes it, and syncs it. False on any failed step
// (errno as that step left it); what `make` throws leaves no file.
bool writeXpjFile(std::string const& path, XpjTextMaker const& make);
bool writeXpjFile(std::string const& path, std::string const& text);

// Typed member readers: the default whenever `value` is not an object, the
// key is missing or the member has another type. jsonInt takes any number,
// truncated toward zero and held to the 32-bit range.
std::string jsonString(nlohmann::json const& value, char const* key, std::string const& fallback);
bool jsonBool(nlohmann::json const& value, char const* key, bool fallback);
std::int32_t jsonInt(nlohmann::json const& value, char const* key, std::int32_t fallback);
double jsonNumber(nlohmann::json const& value, char const* key, double fallback);

}  // namespace orvl
