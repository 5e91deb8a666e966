#include "appdata.h"

namespace tessarine {

// Placeholders until save data is built.
void SetAppDirName(const std::string& /*name*/) {}
MaybeError SaveGameData(const std::string& /*fileName*/, const std::string& /*data*/) { return std::nullopt; }
Result<std::string> LoadGameData(const std::string& /*fileName*/) { return Error("not built yet"); }

}  // namespace tessarine
