#pragma once

// The tools the model may call, described in the two schema forms the
// services understand, and the filter that offers only what the user's
// permission levels allow.

#include "ai/service/aiprotocol.h"

#include <QString>

#include <functional>

namespace ai {

// The four permission levels of the agent tools: 0 off, 1 ask, 2 allow.
struct TToolPermissions {
    int Read = 1;
    int Write = 1;
    int Search = 1;
    int Browse = 1;
    bool AllOff() const { return Read <= 0 && Write <= 0 && Search <= 0 && Browse <= 0; }
};
// The permissions in force. Until the permissions dialog installs its own
// reader they come from the options, whose defaults ask for everything.
TToolPermissions ToolPermissions();
void SetToolPermissionsReader(std::function<TToolPermissions()> Reader);

// Both forms list the nine tools in the same order. The first form is
// {"type": "function", "function": {...}}; the second, used by the Claude
// models, {"name", "description", "input_schema"}.
const json &ToolSchemasFirstForm();
const json &ToolSchemasSecondForm();
// The form a model is given, as JSON text.
QString ToolSchemasFor(const QString &Model);

// The schemas (JSON text of one of the two forms) reduced to the tools the
// permissions allow; empty when every level is 0; a text that is not a JSON
// array passes unchanged.
QString FilterToolsByPermission(const QString &Schemas, const QString &Model);
QString FilterToolsByPermission(const QString &Schemas, const QString &Model,
                                const TToolPermissions &Permissions);

} // namespace ai
