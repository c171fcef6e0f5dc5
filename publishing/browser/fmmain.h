#pragma once

// "Browse FTP", the site manager window: local files on the left, the FTP
// side on the right (the site list, or once connected the remote folders
// and files), with uploads of the local selection, downloads into the
// local folder, and back and forward through the remote folders visited.

#include <QStringList>
#include <QWidget>

class QAction;
class QLineEdit;
class QSplitter;
class QTreeView;

namespace publishing {

class TFilexFtpPage;
class TFilexModel;
class TFtpThread;

// The visited folders of one side: pushing a folder other than the current
// one cuts the forward entries.
struct TFolderHistory {
    QStringList Items;
    int Index = -1;
    void Push(const QString &Folder);
    // The entry to go to; empty when there is none.
    QString Back();
    QString Forward();
    bool CanBack() const { return Index > 0 && Index < Items.size(); }
    bool CanForward() const { return Index + 1 < Items.size(); }
    void Clear()
    {
        Items.clear();
        Index = -1;
    }
};

class TfrmMain : public QWidget {
public:
    explicit TfrmMain(QWidget *Parent = nullptr);
    ~TfrmMain() override;

    // The one manager window; made and brought to the front.
    static TfrmMain *ShowFtpManager();
    static TfrmMain *Instance();

    // Connects like Other when Other is connected and this one is not: the
    // same site, in Other's current folder.
    void ConnectLikeOther(const QString &ConName, TFtpThread *Other);
    bool BrowseLocal(const QString &Folder);
    QString LocalFolder() const;
    QStringList LocalSelection() const;
    void UploadSelectedHere();
    void DownloadSelected();
    void RemoteBack();
    void RemoteForward();

    TFilexFtpPage *Remote = nullptr;
    QTreeView *LocalList = nullptr;
    TFilexModel *LocalModel = nullptr;
    QLineEdit *LocalPath = nullptr;
    TFolderHistory RemoteHistory;
    QString RemoteHistoryServer;

private:
    void remoteReady();
    QSplitter *FSplitter = nullptr;
    QAction *FBack = nullptr, *FForward = nullptr;
    bool FHistoryMove = false;
};

} // namespace publishing
