#pragma once

// The pages the preview generates and the files it writes them to: the page
// that shows every rule of a style sheet with a sample element per selector,
// a chosen page with the style sheet injected, and the Markdown page.
//
// Generated files always carry "~" in their names and get an unpredictable
// part, so no other user can guess or plant them. The preview only ever
// overwrites or deletes files it generated itself in this run: a page the
// user chose, whatever its name, is never written over.

#include "language/langutil_style.h"

#include <QString>
#include <QStringList>

namespace foundation {
class TEncoding;
}

namespace documents {

// Numbers the generated files of every window; never reset while the program runs.
extern int PreviewFileCounter;

// --- Generated files ------------------------------------------------------------

// Folder + Prefix + Number + "-" + a random part + "~" + Extension (with its dot).
QString GeneratedFileName(const QString &Folder, const QString &Prefix, int Number,
                          const QString &Extension);
// The folder for the preview files of untitled and remote documents: the
// TempDir setting when it names an existing folder, else the program's private
// temporary folder. Empty when neither is available.
QString PreviewTempFolder();
void RegisterGeneratedFile(const QString &Path);
// True for a file this run generated whose name still carries "~".
bool IsGeneratedFile(const QString &Path);
// Deletes every generated file still on disk (the program's exit).
void DeleteGeneratedFiles();
// Deletes the generated files an earlier run left behind when it ended
// without its clean-up (the program's start); the number deleted.
int RemoveLeftoverGeneratedFiles();
// Writes a generated file, Text in Encoding (with its preamble). Files in
// the temporary folder are private to the user. False when not written.
bool WriteGeneratedFile(const QString &Path, const QString &Text,
                        const foundation::TEncoding *Encoding);
// Deletes a file on a worker thread, waiting at most TimeoutMs: a deletion
// stuck on a slow network share must not hold the main thread.
void RemoveFileWithin(const QString &Path, int TimeoutMs);

// --- The style-sheet page ---------------------------------------------------------

// Sample markup for a selector: an element per part, nested for descendants
// and children, siblings for + and ~, the last one captioned with the whole
// selector. Depth 0 adds a clearing line break.
QString BuildSelectorMarkup(const QString &Selector, const language::TCSSSelectorParts &Parts,
                            int Depth);
// The address of the picture the img samples show.
QString SampleImageUrl();
// The page that shows the style sheet applied to one anchored sample per rule
// (anchor i for the i-th rule in text order).
QString BuildCssPreviewPage(const QString &CssText);
// The style block that carries a style sheet inside a page. A style sheet
// cannot end the block early ("</" is written "<\/", the same in CSS), and a
// character the page's single-byte encoding cannot hold is written as a CSS
// escape instead of turning into "?".
QString StyleBlock(const QString &CssText, const foundation::TEncoding *PageEncoding);
// The style sheet's relative references (url(...), @import "...") rewritten
// from the sheet's folder to the folder of the page that carries it, so the
// sheet's pictures show in a preview page kept elsewhere.
QString RebaseStyleSheetUrls(const QString &CssText, const QString &SheetFolder,
                             const QString &PageFolder);
// Page with the style sheet's own link cut out and the style block put before
// its "</head>"; unchanged when it has neither.
QString InjectStyleIntoPage(const QString &Page, const QString &PageFileName,
                            const QString &CssFileName, const QString &CssText,
                            const foundation::TEncoding *PageEncoding);

// --- Taking a new version of a page in place ----------------------------------------

// A script that turns the page the browser shows, loaded from Shown, into Next
// without loading anything: the top-level parts of the head and the body that
// differ between the two are replaced, the rest stays as it is (pictures,
// scroll position, the page's state). It answers "ok", or why it could not:
// the page carries scripts (they must run again), it is still loading, or it
// no longer has the parts Shown gave it. Runs in a world of its own.
// Style sheet links taken in place follow their sheet's present text: a
// changed link is fetched anew, and the old one stays until the new one has
// loaded, so the page never shows a frame without its styles.
QString PageUpdateScript(const QString &Shown, const QString &Next);
// A script that makes the page fetch again the style sheets it links from the
// files Paths (absolute paths as the page's addresses give them), each swapped
// as above. It answers how many links it renewed, -1 when the page has no
// head yet.
QString SheetRefreshScript(const QStringList &Paths);

// --- The Markdown page ------------------------------------------------------------

struct TMarkdownPageColors {
    QString Background = QStringLiteral("#ffffff"); // "#rrggbb"
    QString Text = QStringLiteral("#000000");
    QString TextRgb = QStringLiteral("0,0,0"); // "r,g,b"
    QString Link = QStringLiteral("#0366d6");
    QString Highlight = QStringLiteral("#ffffbf");
};
// A colour integer (0x00BBGGRR or a system colour) as "#rrggbb".
QString ColorToCssHex(int Color);
// The Markdown highlighter's background and text, the theme's link colour and
// the editor's current-line colour.
TMarkdownPageColors MarkdownPageColors();
// The whole page around rendered Markdown, lines joined by CR LF.
QString BuildMarkdownPage(const QString &RenderedHtml, const TMarkdownPageColors &Colors);

} // namespace documents
