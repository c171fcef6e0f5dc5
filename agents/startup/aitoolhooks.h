#pragma once

// The agent tools behind the AI chat's tool rounds, and the AI change
// preview as the review of the model's file writes.

namespace agents {

void InstallAIToolHooks();

} // namespace agents
