#pragma once

// The procedures through which the HTML commands change markup in the active
// document: the specification and syntax in force, markup inserted with the
// configured tag case, wrapping, lists, insertion into the head, attributes
// and style properties of the tag at the caret, the DOCTYPE and the charset.
// All do nothing without a document. Parser positions are 1-based, editor
// offsets 0-based with two characters per line break.

#include <QString>

namespace documents {

bool IsSvgDocument();
// The HTMLSpec setting, or with UseDoctype the specification the document's
// DOCTYPE names when it is a known one.
QString GetCurrentHtmlSpec();
bool IsHtml5Document();
// SVG documents, and specifications whose name contains "XHTML".
bool UseXhtmlSyntax();

// Markup with the UpperCaseTags (and UpperCaseTagNames) conversion.
QString ConvertTagCase(const QString &Markup);
void InsertMarkup(const QString &Markup);
void WrapWithTags(const QString &Open, const QString &Close);
// Only while Shift is held: inserts "<name>" (or "<name />") into the head or
// at the caret and returns true; otherwise the caller opens the tag's dialog.
bool InsertTagIfShiftDown(const QString &TagName, bool IntoHead);
// Before and After on lines of their own just before "</head>"; at the caret
// when the document has no head, or the caret is in the head's markup.
void InsertIntoHead(const QString &Before, const QString &After);
// The selected lines as list items, or an empty list with the caret in its
// one item.
void WrapLinesAsList(const QString &ListOpen, const QString &ItemOpen, const QString &ItemClose,
                     const QString &ListClose);

// Sets, adds or (Value empty, Force off) removes an attribute of the tag at
// the caret, or with ReplaceTagName renames the tag to Value; the value ends
// selected. False when the caret is in no tag.
bool SetTagAttribute(const QString &Name, const QString &Value, bool Force, bool ReplaceTagName);
// The attributes of NewTag set and those of RemovedTag removed, as one undo
// step; with KeepCaretInTag the caret stays inside the tag.
void UpdateTagAttributes(const QString &NewTag, const QString &RemovedTag, bool KeepCaretInTag);
// The same, then the element's content and closing tag replaced by Content.
void UpdateTagAttributesAndContent(const QString &NewTag, const QString &RemovedTag,
                                   const QString &Content);
// One property of the style attribute of the tag at the caret; an empty
// value removes it (and an empty style attribute goes).
bool SetTagStyleProperty(const QString &Name, const QString &Value);
void WrapInStyledSpan(const QString &Name, const QString &Value);
// Replaces the DOCTYPE declaration, or puts one at the very start.
void ReplaceDoctype(const QString &Doctype);
// Sets the charset of the first meta element that declares one, or inserts a
// declaration into the head.
void SetDocumentCharset(const QString &Charset);

// Fills the document services of the foundation with these procedures.
void InstallHtmlEditServices();

} // namespace documents
