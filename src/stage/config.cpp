/*
 * Holds the table of stage settings and looks a code up in it, returning a copy so that callers
 * cannot change the table.
 */
#include "stage/config.h"

namespace tessarine {

const std::map<std::string, StageConfig> stageConfigs = {
    {"01", {9, 2, 180, 10, 989, 86}}, {"02", {9, 0, 0, 0, 0, 0}}, {"03", {9, 0, 0, 0, 0, 0}},
    {"04", {9, 0, 0, 0, 0, 0}},       {"05", {9, 0, 0, 0, 0, 0}}, {"06", {11, 0, 0, 0, 0, 0}},
};

StageConfig GetStageConfig(const std::string& code) {
  auto it = stageConfigs.find(code);
  return it == stageConfigs.end() ? defaultStageConfig : it->second;
}

}  // namespace tessarine
