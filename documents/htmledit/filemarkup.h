#pragma once

// The markup a file becomes when it is dragged from a file list onto a
// document: a picture an <img> with its size (or url() in style-sheet code),
// a style sheet a <link>, a script a <script>, anything else its path; the
// path relative to the document's folder. The file explorer and its FTP page
// use it; anything else that drops files on documents can.

#include <QString>

namespace documents {

// What the rule needs to know about the document dropped on.
struct TFileDropTarget {
    int DocType = 0;         // the document type number (1 HTML, 3 CSS ...)
    QString DocumentFolder;  // folder of the document's file; empty for an unsaved one
    bool Xhtml = false;      // XHTML syntax applies
    bool CaretInCss = false; // the caret is in style-sheet code
};

struct TFileDropMarkup {
    QString Text;
    // True: insert as markup (the tag case options apply); false: insert as
    // text with the caret line's indent.
    bool AsMarkup = false;
};

// The path of FileName as the document refers to it: relative to Folder
// with "/" separators; unchanged (separators turned) without a folder, for a
// remote name, or across file systems where no relative path exists.
QString DocumentRelativePath(const QString &FileName, const QString &Folder);

// The image markup: "url(...)" in style-sheet code, else an <img> tag with
// width and height when both are known (>= 0).
TFileDropMarkup ImageDropMarkup(const QString &RelativePath, int Width, int Height,
                                const TFileDropTarget &Target);

// The markup for a file dropped on a document. Remote names the image size
// of which cannot be read pass Remote (no size is looked up).
TFileDropMarkup FileDropMarkup(const QString &FileName, const TFileDropTarget &Target,
                               bool Remote = false);

// The target as the active document stands; false without one.
bool ActiveFileDropTarget(TFileDropTarget &Target);

// Inserts the markup for FileName into the active document and focuses its
// editor; false without an active document.
bool InsertFileDropMarkup(const QString &FileName, bool Remote = false);
// Inserts image markup for FileName (no type checks); false without a document.
bool InsertImageMarkup(const QString &FileName, bool Remote = false);

} // namespace documents
