#pragma once

// Whether the user lets a tool call of the AI model run. Until per-tool
// permissions exist every call asks; the default asks through the
// program's question prompt and takes No when nobody can answer.

#include <QString>

#include <memory>

namespace agents {

class TToolConsent {
public:
    virtual ~TToolConsent() = default;
    // Summary says what the call would do, in one line for the user.
    virtual bool Allow(const QString &Tool, const QString &Summary) = 0;
};

TToolConsent &ToolConsent();
// Null puts the asking default back.
void SetToolConsent(std::shared_ptr<TToolConsent> Consent);

} // namespace agents
