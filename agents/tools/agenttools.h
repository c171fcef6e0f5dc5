#pragma once

// One entry for a tool call of the AI model: asks the user's consent, applies
// the callers' defaults and limits to the arguments, and runs the tool. Done
// gets the result on the main thread, at once for the synchronous tools and
// later for search_content and glob.

#include "agents/writes/filewrites.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <functional>

namespace agents {

void RunAgentTool(const QString &Name, const nlohmann::ordered_json &Args,
                  const QString &ToolCallId, std::function<void(const TToolOutput &)> Done);

} // namespace agents
