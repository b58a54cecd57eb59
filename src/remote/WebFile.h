#pragma once
// The embedded web page and manual as the server hands them out.

#include <string>

namespace orvl {

// The embedded file for a URL path without its leading '/' ("index.html" for
// "/"): "manual" and "manual/..." name a manual file by the part after the
// last '/' (the contents page when that is empty), any other name a file of
// the web page as it stands. True with the bytes and the MIME type when it
// exists; false leaves body and mime as they were.
bool webFile(std::string const& name, std::string& body, std::string& mime);

// The MIME type of a file name by the text after its last '.'.
char const* mimeType(std::string const& fileName);

}  // namespace orvl
