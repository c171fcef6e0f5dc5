#pragma once

// The AI model names as the user picks them: two Claude models come in a
// plain and a "thinking" variant, and the pickers offer only the plain name.

#include <QString>
#include <QStringList>

namespace ai {

// "Claude Opus" -> "Claude Opus thinking", "Claude Sonnet" -> "Claude
// Sonnet thinking"; every other name unchanged.
QString ModelWithThinking(const QString &Model);
// The reverse.
QString ModelWithoutThinking(const QString &Model);
// The model list with every name passed through ModelWithoutThinking
// (duplicates stay).
QStringList GetModelListWithoutThinking();

} // namespace ai

namespace ai {

// "name=description" pairs joined by "|": the list in its stored form. The
// chat's model picker asks for one description at a time instead.
QString AIModelDescriptions();
// The description of one model; empty for an unknown one.
QString AIModelDescription(const QString &Model);
// The models that can call tools.
bool ModelSupportsTools(const QString &Model);
// The models that take the tool schemas with "input_schema".
bool ModelUsesSecondToolForm(const QString &Model);

} // namespace ai
