#pragma once

// The AI prompt window: a small stay-on-top window in which the user types a
// request, picks its mode (ask, write code, modify the selection, follow up)
// and the model, attaches files and reuses saved or recent prompts. The AI
// commands open one shared window; the chat page opens its own copies that
// hand the text back instead of sending it.

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace ai {

class TfmAIAddFile;

using TSubmitCallback = std::function<void(const QString &Text, const QStringList &Files)>;

// What a callback window asks for: a message to the model, which may carry
// files and go to another model, or a text alone (the reason a change was
// denied, which goes back with the denial, to a coding agent too), for which
// the window shows no model box and takes no files.
enum class TPromptInput { MessageWithFiles, TextOnly };

class TfmAIPrompt : public QDialog {
    Q_OBJECT
public:
    explicit TfmAIPrompt(QWidget *Parent = nullptr);
    ~TfmAIPrompt() override;

    void Reset();
    void SelectPromptMode(QAction *Btn);
    void UpdateFilesAddedLabel();
    void edQueryChange();
    void btnSubmitClick();
    void btnAddFilesClick();
    // Saves a picture on the clipboard as a file to send; false without one.
    bool PasteImage();
    // Fills the favourites menu from the prompt store.
    void RebuildPromptMenu();

    TSubmitCallback SubmitCallback;
    bool FreeOnClose = false;
    // Shows or hides what only a message to the model takes: the model box
    // and the files.
    void SetInput(TPromptInput Input);
    TPromptInput Input() const { return FInput; }
    int DefaultAIPromptType = 0;
    QStringList FilesToSend;
    QString CustomPlaceholderText;

    QPlainTextEdit *edQuery = nullptr;
    QToolBar *SideToolbar = nullptr;
    QAction *tbAsk = nullptr;
    QAction *tbWrite = nullptr;
    QAction *tbModify = nullptr;
    QAction *tbFollowup = nullptr;
    QComboBox *cbxAIEngine = nullptr;
    QLabel *lbFilesAdded = nullptr;
    QPushButton *btnAddFiles = nullptr;
    QPushButton *btnSubmit = nullptr;
    QToolButton *btnFavorites = nullptr;
    QMenu *PopupMenu = nullptr;
    QWidget *pnlOverlay = nullptr;
    // This window's own picker, kept between uses for the same project.
    TfmAIAddFile *Picker() const { return fmAIAddFileLocal; }
    void EnsurePicker();

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void done(int Result) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void dragEnterEvent(class QDragEnterEvent *Event) override;
    void dragLeaveEvent(class QDragLeaveEvent *Event) override;
    void dropEvent(class QDropEvent *Event) override;

private:
    void placeOverEditor();
    void finish(int Result);
    void freePicker();

    QString DefaultPlaceholderText;
    TPromptInput FInput = TPromptInput::MessageWithFiles;
    TfmAIAddFile *fmAIAddFileLocal = nullptr;
    bool FFinished = false;
};

// Types 0 ask, 1 write, 2 modify and 100 follow-up open the shared window;
// 3 check, 4 explain, 5 simplify and 6 comment send the selection at once.
void ShowAIPrompt(int PromptType);
// A window of its own that hands the text and files to Callback; it frees
// itself when closed. A modal dialog that asks passes itself as Owner, so
// the window takes input while the dialog waits. A text alone goes nowhere
// near the AI service, so it asks for no account.
TfmAIPrompt *ShowAIPromptWithCallback(const TSubmitCallback &Callback,
                                      const QString &Caption = QString(),
                                      const QString &Placeholder = QString(),
                                      QWidget *Owner = nullptr,
                                      TPromptInput Input = TPromptInput::MessageWithFiles);
// The shared window, when it exists.
TfmAIPrompt *SharedPromptWindow();
// The recent prompts and the recently sent files learn of a sent prompt.
void RememberSentPrompt(const QString &Text, const QStringList &Files);

// The chat page's "Add Files": the picker over the suggested, open, project,
// already sent and recently sent files; the picked files go to the service
// as context of the conversation.
void AddFilesToChat(const QString &SuggestedJson, QWidget *Owner);
// The paths of a page's suggestion ({"files":[{"path":...}]}), one per line.
// Throws std::runtime_error when the object has no "files".
QString SuggestedFilesFromJson(const QString &Text);
// The picker at its remembered place and size.
void RestorePickerBounds(QWidget *Picker);

// The chat page's "EditMessage": a prompt window of its own holding the
// message and its files, in follow-up mode except for the first message.
TfmAIPrompt *OpenEditMessageWindow(const QString &Text, int MessageIndex, const QStringList &Files,
                                   const TSubmitCallback &Callback);

} // namespace ai
