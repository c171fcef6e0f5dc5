// The navigation commands of the Search menu: bookmarks (with the two
// numbered submenus), Match Bracket, the navigation history, Find
// Declaration, Open Linked File and the toolbar's find box.

#include "shell/commands/commands.h"

#include "documents/codedata/codedata.h"
#include "documents/editing/editprocs.h"
#include "documents/editing/mz_editor.h"
#include "documents/navigation/finddecl.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childdoc.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace shell {

// Which bookmark submenu is open: 1 for toggling, 2 for going to a bookmark, 0 for neither.
// NumberedBookmark reads it when one of the ten shared commands runs.
int BookmarkMenuMode = 0;

namespace {

using documents::TChildForm;
using documents::TLanguageType;

bool isAddress(const QString &Target)
{
    return Target.contains(QLatin1String("://"));
}

bool isImage(const QString &Path)
{
    static const QStringList types = {"png", "jpg", "jpeg", "gif", "svg", "webp",
                                      "bmp", "ico", "avif", "tif", "tiff"};
    // Judged by the suffix alone, in any letter case and without looking at the disk: "Logo.PNG"
    // is an image even if no such file exists.
    return types.contains(QFileInfo(Path).suffix().toLower());
}

// The project's root folder, then its library paths: the first existing file.
QString resolveInProject(const QString &Link)
{
    QString name;
    language::TProjectFolder project;
    // Without a hook or an open project the result is empty, which callers take as "not found in
    // the project".
    if (!language::CurrentProjectHook || !language::CurrentProjectHook(name, project))
        return {};
    QStringList folders{project.RootFolder};
    folders << project.LibraryPaths;
    QString link = Link;
    // A leading slash means the site's root, so it is dropped and the rest joined to each folder:
    // "/css/a.css" is looked for as "css/a.css" below the root folder first.
    while (link.startsWith(QLatin1Char('/')))
        link.remove(0, 1);
    for (const QString &folder : std::as_const(folders)) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir::cleanPath(folder + QLatin1Char('/') + link);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

void notFound(const QString &Path)
{
    foundation::ShowMessage(
        foundation::FormatText(foundation::FileNotFound, {QDir::toNativeSeparators(Path)}),
        foundation::MessageKind::Information);
}

// Addresses and images go to the desktop's program for them; files open as
// documents.
void openTarget(const QString &Target)
{
    if (isAddress(Target) || isImage(Target)) {
        // The desktop service takes addresses, so an image's path is turned into a file URL first.
        // With no service set nothing happens.
        if (const auto &open = foundation::ShellServices().OpenUrl)
            open(isAddress(Target) ? Target : QUrl::fromLocalFile(Target).toString());
        return;
    }
    // FTP names pass without a test, because QFileInfo can only look at local files.
    if (foundation::IsFtpFileName(Target) || QFileInfo(Target).isFile()) {
        documents::OpenFile(Target, false);
        return;
    }
    notFound(Target);
}

QString decoded(const QString &Link)
{
    // "my%20page.html" becomes "my page.html"; the escapes stand for UTF-8 bytes, hence the
    // conversion.
    return QUrl::fromPercentEncoding(Link.toUtf8());
}

void openLinkedFile()
{
    TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return;
    QString word;
    const TLanguageType language = form->GetCodeData(word, true);
    word = word.toLower();
    const documents::TCodeStatusData &cache = form->CodeData().Cache();
    if ((language == TLanguageType::ltHtml && word == u"img") || word == u"script" ||
        word == u"a" || word == u"link") {
        // A copy of the cached tag, pointed at a local copy of its strings; params must live until
        // GetTagParamValue has returned.
        language::TTagData tag = cache.HtmlTagData;
        QStringList params = form->CodeData().CacheStrings();
        tag.Params = &params;
        const bool source = word == u"img" || word == u"script";
        const QString value =
            language::GetTagParamValue(tag, source ? QStringLiteral("src") : QStringLiteral("href"))
                .trimmed();
        if (value.isEmpty())
            return;
        if (isAddress(value)) {
            openTarget(value);
            return;
        }
        // Anchor and query are cut off before decoding, so an escaped mark in a file name
        // survives: "a%23b.html#top" gives "a%23b.html" and then "a#b.html".
        const QString link = decoded(value.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0));
        const QString local = foundation::ResolveLinkPath(form->FName, link);
        const QString project = resolveInProject(link);
        // The path relative to the document wins if it is an image, an existing file or an FTP
        // name. If the project has no match either, the local path is still passed on, so that the
        // message names it.
        if (isImage(local) || QFileInfo(local).isFile() || foundation::IsFtpFileName(local) ||
            project.isEmpty())
            openTarget(local);
        else
            openTarget(project);
        return;
    }
    if (language != TLanguageType::ltPhp)
        return;
    // PHP: the path-like text around the caret on its line.
    editor::TCustomEasyEdit &e = *form->Editor;
    const QPoint caret = e.CurrentPosition();
    const QString line = e.Lines()->LineView(caret.y()).toString();
    static const QString delimiters = QStringLiteral("\t\r\n \"'()*:<>?[]");
    int at = e.GetRealChar(caret.y(), caret.x());
    // With the caret just behind the path, at the line's end or on a closing quote, the character
    // before it is taken instead.
    if (at > 0 && (at >= line.size() || delimiters.contains(line.at(at))))
        --at;
    // Widened both ways to the nearest delimiters. In "include 'lib/a.php';" with the caret on the
    // closing quote, at moves from 18 to 17, from goes back to 9 and to stops at 18, which gives
    // "lib/a.php".
    int from = at, to = at;
    while (from > 0 && !delimiters.contains(line.at(from - 1)))
        --from;
    while (to < line.size() && !delimiters.contains(line.at(to)))
        ++to;
    const QString text = line.mid(from, std::max(0, to - from)).trimmed();
    if (text.isEmpty())
        return;
    const QString link = decoded(text);
    const QString local = foundation::ResolveLinkPath(form->FName, link);
    if (QFileInfo(local).isFile()) {
        documents::OpenFile(local, false);
        return;
    }
    // The project's folders are tried only when the path relative to the document is no file.
    if (const QString project = resolveInProject(link); !project.isEmpty()) {
        documents::OpenFile(project, false);
        return;
    }
    notFound(local);
}

QComboBox *findBox()
{
    TMirovel *w = Mirovel();
    // Null while there is no main window, so callers must test the result.
    return w ? w->cbxFind : nullptr;
}

} // namespace

void ToggleBookmark()
{
    documents::ToggleBookmarkAtCaret();
}

void NumberedBookmark(int Number)
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e || Number < 0 || Number > 9)
        return;
    // Only the "go to" submenu jumps. Mode 0, as when a shortcut key is used with both submenus
    // closed, toggles just like mode 1.
    if (BookmarkMenuMode == 2) {
        QPoint at;
        if (e->EditSource()->FindBookMark(Number, at))
            documents::JumpToPoint(*e, at, false);
        documents::UpdateBookmarkActions();
        return;
    }
    documents::ToggleNumberedBookmark(Number);
}

bool MatchBracket()
{
    return documents::MatchBracketCommand();
}

bool NavigateHistory(bool Forward)
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e || !e->isVisible() || !e->isEnabled())
        return false;
    // -1 stands for "no place": if the history leaves it untouched, the caret stays where it is.
    int line = -1, column = -1;
    e->EditSource()->NavigateBack(!Forward, line, column);
    // A remembered line may lie beyond the end once text has been deleted, so it is checked
    // against the present line count.
    if (line < 0 || line >= e->Lines()->Count())
        return false;
    e->SetCurrentPosition(QPoint(std::max(0, column), line));
    e->EnsureCaretVisible();
    e->setFocus(Qt::OtherFocusReason);
    return true;
}

void InstallSearchCommands(TDataActions &A)
{
    auto run = [&A](const char *Name, std::function<void()> Work) {
        // The name is copied into a QString here, before run returns; the bookmark loop below
        // relies on it, as its name is a temporary that ends with the call.
        A.SetHandler(QString::fromLatin1(Name), [Work](QAction *) { Work(); });
    };
    run("ActBookmark", ToggleBookmark);
    run("ActBookmarkNext", [] { documents::GoToAdjacentBookmark(false); });
    run("ActBookmarkPrev", [] { documents::GoToAdjacentBookmark(true); });
    run("ActBookmarkDel", documents::ClearAllBookmarks);
    for (int n = 0; n <= 9; ++n)
        run(QStringLiteral("Bookmark%1Act").arg(n).toLatin1().constData(),
            [n] { NumberedBookmark(n); });
    run("ActFindBrace", [] { MatchBracket(); });
    run("ActNavigateBack", [] { NavigateHistory(false); });
    run("ActNavigateForward", [] { NavigateHistory(true); });
    run("ActFindDeclaration", [] { documents::FindDeclarationCommand(); });
    run("ActOpenLinkedFile", openLinkedFile);
    run("ActToolbarSearch", [] {
        // The old text is selected so that typing replaces it. A box that cannot be edited has no
        // line edit, hence the second test.
        if (QComboBox *box = findBox(); box && box->isEnabled()) {
            box->setFocus(Qt::ShortcutFocusReason);
            if (box->lineEdit())
                box->lineEdit()->selectAll();
        }
    });
}

void InstallSearchMenus(TMirovel &Window)
{
    // The two bookmark submenus share their ten commands: what a command does
    // depends on the submenu it was chosen from. The mode outlives the
    // submenu's closing just long enough for the chosen command to run.
    const QList<std::pair<const char *, int>> menus = {{"MenuToggleBookmarks", 1},
                                                       {"MenuGotoBookmarks", 2}};
    for (const auto &[name, mode] : menus) {
        // The submenus must exist by now: one that is not found is passed over and never sets the
        // mode.
        QMenu *menu = Window.findChild<QMenu *>(QString::fromLatin1(name));
        if (!menu)
            continue;
        QObject::connect(menu, &QMenu::aboutToShow, menu, [mode] {
            BookmarkMenuMode = mode;
            documents::UpdateBookmarkActions();
        });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
            QTimer::singleShot(0, menu, [] { BookmarkMenuMode = 0; });
        });
    }
}

} // namespace shell
