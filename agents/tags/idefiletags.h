#pragma once

// File changes the AI model asks for inside the text of a reply: a
// whole-file write tag and a diff tag. The chat shows replies as HTML, so
// the tags are found in their escaped form ("&lt;write_to_ide_file_content
// name=&quot;...&quot;&gt;" and so on) and their content is unescaped before
// use. Each tag goes through the same review and writer as the tools.
//
// Main thread only.

#include <QString>

namespace agents {

bool ContainsIDEFileTags(const QString &ReplyText);
// Carries out every tag in the order they occur; Results and Statuses are
// joined with CR LF. True when at least one tag produced a result and
// reported success.
bool ProcessIDEFileTags(const QString &ReplyText, QString &Results, QString &Statuses);
// The first tag of each kind in Text.
bool ProcessWriteTag(const QString &Text, QString &Result, QString &Status);
bool ProcessDiffTag(const QString &Text, QString &Result, QString &Status);

QString UnescapeHtmlEntities(const QString &Text);

} // namespace agents
