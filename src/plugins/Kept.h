#pragma once
// What a folder scan learned of one plug-in file, kept as a small text in the
// test cache so that an unchanged file is listed again without loading it.
// Lines of TAB-separated fields, the first a one-letter kind.

#include <memory>
#include <string>
#include <vector>

#include "plugins/FxCatalog.h"

namespace orvl::kept {

std::string write(std::vector<FxPlugin const*> const& plugins, std::vector<FxCatalog::ScanResult> const& results);

// Appends what the text describes; damaged or foreign lines are skipped.
void read(std::string const& text, std::string const& file, bool instrument, bool process,
          std::vector<std::unique_ptr<FxPlugin>>& plugins, std::vector<FxCatalog::ScanResult>& results);

// Whether the list refuses a plug-in id it does not also list.
bool refusedAny(std::string const& text);

std::string key(std::string const& fingerprint, int kind);

std::vector<std::string> fields(std::string const& line);
std::string esc(std::string const& field);
std::string num(double value);

}  // namespace orvl::kept
