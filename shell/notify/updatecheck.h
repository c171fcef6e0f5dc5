#pragma once

// The update check and Open from Web: both fetch with TDownloadThr and act
// on the reply in the main thread.

#include <QString>

class QWidget;

namespace shell {

enum class TUpdateAnswer { NoInformation, NewerBuild, Latest };

// Reads the version service's name=value reply: no "Build" gives
// NoInformation; a "Build" that is not a number counts as OwnBuild.
TUpdateAnswer ReadUpdateReply(const QString &Reply, int OwnBuild, QString &Message, QString &Url);

// Asks the version service (the UpdateCheckURL setting). Without an address
// the user is told how to set one and nothing is fetched.
void CheckForUpdates(QWidget *Parent);
// What the reply of the version service leads to (empty on failure).
void ShowUpdateResult(QWidget *Parent, const QString &Reply);

// The "Open URL" dialog, then opens the address: a local file as a file,
// anything else downloaded into a new untitled document.
void OpenFileFromUrlWithDialog(QWidget *Parent);
void OpenUrl(const QString &Address);
// Ends the running download: no document, no message.
void StopUrlDownload();
bool UrlDownloadRunning();
// The untitled document name for a downloaded address: "*" + its
// extension when that is a supported document type, else "*.htm".
QString DownloadedDocumentName(const QString &Url);

} // namespace shell
