#pragma once

// What AI-made code looks like before it enters a document: the code alone
// ("Complete") and side by side with what it replaces ("Diff", our own diff
// page, whose right side the user may edit before taking it). Selection mode
// replaces the editor's selection; file mode proposes a whole file's new
// content, to accept, deny, or deny with a message for the model.
//
// The dialog is also the filter that fits AI code to the document's
// indentation before it is inserted, without being shown.

#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

#include <optional>

namespace documents {
class TPageHost;
struct TPageMessage;
} // namespace documents
namespace editor {
class TEasyEdit;
class TEasyEditorParser;
} // namespace editor

namespace ai {

inline constexpr char kDiffChannel[] = "Webkit Diff Channel";

// Scripts both AI pages (chat and diff) run after loading: the dark interface
// theme's page style, and the editor's font for code.
QString DarkModePageScript();
QString EditorFontPageScript();

// A path on one line that never widens its window: shown elided in the
// middle when it does not fit (the whole text stays its text, and its tool
// tip). A long file name or a deep folder otherwise made a review window
// wider than the screen, its buttons out of reach.
class TPathLabel : public QLabel {
public:
    explicit TPathLabel(QWidget *Parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setPath(const QString &Text);

protected:
    void paintEvent(QPaintEvent *Event) override;
};

// Keeps a window within the screen it is on: no wider or taller than the
// screen's free area, and inside it.
void KeepWithinScreen(QWidget &Window);

class TfmAIPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfmAIPreview(QWidget *Parent = nullptr);
    ~TfmAIPreview() override;

    void SetPreview(const QString &CodeFragment, const QString &Langname, bool DiffOnlyMode);
    void SetPreviewForFile(const QString &OldContent, const QString &NewContent,
                           const QString &Langname, bool IsNewFile);
    QString GetPreview() const;
    QString PreviewText() const;

    QTabWidget *PageControl = nullptr;
    QWidget *tsNormal = nullptr;
    QWidget *tsDiff = nullptr;
    QLabel *lbReplaceSelected = nullptr;
    QLabel *lbReplaceFile = nullptr;
    QLabel *lbCreateFile = nullptr;
    QLabel *lbTarget = nullptr; // the whole path of the file, in file mode
    // The code as it will go in, read-only, highlighted by a copy of the
    // language's highlighter (Parser; none for a language without one).
    editor::TEasyEdit *EditorExample = nullptr;
    editor::TEasyEditorParser *Parser = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnAcceptFile = nullptr;
    QPushButton *btnDenyFile = nullptr;
    QPushButton *btnDenyWithMessage = nullptr;
    documents::TPageHost *WebkitBrowser = nullptr;

    QString DenialMessage;
    bool DiffOnlyMode = false;
    bool FileMode = false;
    bool PageReady() const { return CanPreview; }
    QString PreviewCodeLangName;

    // Asks the diff page for its right side; the dialog closes with OK when
    // it answers (the buttons do this on the "Diff" tab).
    void RequestContents();

signals:
    void DiffPageReady();

private:
    void CreateDiffBrowser();
    void setExample(const QString &Text);
    // Chooses the example's highlighter for PreviewCodeLangName.
    void setHighlighter();
    void sendToPage(const QString &Command, const QString &Data);
    void sendDiffColors();
    void flush();
    void onPageMessage(const documents::TPageMessage &Message);
    void queueDoDiff(const QString &Left, const QString &Right, const QString &Ext,
                     const QString &Title1, const QString &Title2);
    QString extensionFor(bool ForFile) const;
    void btnOKClick();
    void btnAcceptFileClick();
    void btnDenyWithMessageClick();

    bool CanPreview = false;
    struct TMsg {
        QString Command, Data;
    };
    std::vector<TMsg> MsgQueue;
    QTimer *BrowserMessageTimer = nullptr;
    std::shared_ptr<bool> FLive;
    QString FNewContent;
    QString FExample; // the example's text exactly as given
};

// The diff page's highlighting of a text: per line, the runs of one style as
// [length, style name] pairs, as Parser colours them (empty without one).
QJsonArray DiffHighlightRuns(const QString &Text, editor::TEasyEditorParser *Parser);

// The change preview of generated code for the selection (write, modify,
// simplify, comment): the text to put in place of the selection, adapted to
// the document's indentation, or nothing when the user closed the dialog
// otherwise than with OK. Write code, and any action with ShowDialog off,
// takes the text without showing the dialog. The dialog keeps its place.
std::optional<QString> ShowAICodePreview(const QString &Code, const QString &Language, int Action,
                                         bool ShowDialog);

// File mode, modal: 0 accepted (Text the accepted, possibly edited text), 1
// denied, 2 denied with Message. Observer gets the dialog before it shows
// and null after it closed, so its owner can close it from outside.
// FullPath, when given, is shown as the file that will be written.
int ShowAIFilePreview(const QString &FileName, const QString &OldContent, const QString &NewContent,
                      bool IsNewFile, QString &Text, QString &Message,
                      std::function<void(TfmAIPreview *)> Observer = {},
                      bool HideDenyWithMessage = false, const QString &FullPath = {});

} // namespace ai
