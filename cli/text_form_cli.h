// The text form of a database from the command line: to-text, from-text and
// the text difference of diff --text share the making of a database's text.
#pragma once

#include <string>

#include "link/app_context.h"

namespace tavrin::cli {

// The text form of the database at `path` (a file or a folder); false after
// saying why on stderr. `familyName` receives the family's cli name.
bool databaseText(const std::string& path, const std::string& familyOption, const AppContext& ctx,
                  std::string& text, std::string& familyName);

}  // namespace tavrin::cli
