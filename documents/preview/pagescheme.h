#pragma once

// Local pages in the embedded browser are never shown from file addresses.
// A page shown from a file address could read any file of the user (and,
// with the browser's settings for local content, send it anywhere), so every
// local page is served through a scheme of our own instead:
//
//     corvane-file://<key>/<absolute path of the file>
//
// The key stands for the folders the page may read: its own folder with
// everything below it, and the open project when the page lies in it. A page
// in the program's private temporary folder reads only itself, since that
// folder also holds the unsaved text of other documents. Whatever the page
// asks for outside those folders, a folder listing, a hidden file or folder,
// a special file (a pipe or device) or a link leading out is refused, and so
// is every request to another key, to file addresses and to the network:
// nothing a local page does reaches a server. The paths keep their place in
// the address, so relative and root-relative links resolve exactly as they
// would between the files on disk.
//
// Pages from the network (an address the user typed) load as web pages and
// cannot load anything of this scheme.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWebEngineProfile;
class QWebEngineUrlRequestInfo;

namespace documents {

inline constexpr char kLocalPageScheme[] = "corvane-file";

// Makes the scheme known to the browser; must run before the application
// object exists (it also runs by itself while the program's units load).
void RegisterLocalPageScheme();
// Serves the scheme for Profile and keeps its local pages off the network.
void InstallLocalPageScheme(QWebEngineProfile *Profile);

bool IsLocalPageUrl(const QUrl &Url);
// The address Path is shown under, readable within Roots (absolute folders).
QUrl LocalPageUrl(const QString &Path, const QStringList &Roots);
// The address of the local file Path with the folders it may read.
QUrl LocalPageUrlFor(const QString &Path);
// File addresses become local page addresses; anything else stays.
QUrl ShownUrl(const QUrl &Url);
// A local page address back as the file address it stands for; anything else
// stays as it is.
QUrl FileUrlOf(const QUrl &Url);

// The folders a page shown from Path may read (see above).
QStringList LocalPageRoots(const QString &Path);

// What the scheme answers for Url asked by a page of Initiator (an empty
// initiator: the program itself loads the page): the file to send, or an
// empty path with Refusal saying why. Used by the scheme and by tests.
struct TLocalPageAnswer {
    QString Path;
    QString Refusal;
};
TLocalPageAnswer ResolveLocalPageRequest(const QUrl &Url, const QUrl &Initiator);

// Where a request of a page goes (Initiator: the page that asks; FirstParty:
// the page shown). A local page's request stays as it is when it names one
// of our local addresses or data the page holds itself (data, blob, about);
// a file address within the page's folders becomes that file's local
// address; anything else (the network, other files) is refused: an empty
// URL. Requests of pages that are not local are never changed here.
QUrl LocalPageRequestTarget(const QUrl &Target, const QUrl &Initiator, const QUrl &FirstParty);
bool LocalPageRequestRefused(const QUrl &Target, const QUrl &Initiator, const QUrl &FirstParty);

// Where a file the program holds unsaved edits of (an open style sheet) is
// read from: a page shown beside the sheet gets the sheet as it stands in the
// editor, under the sheet's own address, so the sheet's url(...) and the
// page's links resolve as on disk and nothing is written beside the user's
// files. Asked on the main thread with the canonical path of a file a page
// may read; false for a file that has no unsaved text.
using TUnsavedPageResource = std::function<bool(const QString &Path, QByteArray &Body)>;
void SetUnsavedPageResource(TUnsavedPageResource Source);
// What the scheme serves for the file Path: the unsaved text when the source
// above has one, else nothing (the file is read from disk). Used by tests.
bool UnsavedPageResource(const QString &Path, QByteArray &Body);

// Told on the main thread of every request the scheme's filter refused: the
// address asked for and the local page that asked (its first party).
using TLocalPageRefusal = std::function<void(const QUrl &Target, const QUrl &Page)>;
void SetLocalPageRefusalListener(TLocalPageRefusal Listener);

} // namespace documents
