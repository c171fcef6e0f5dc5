#pragma once

// What the formatter settings dialogs share: the tool's JSON configuration
// read in file order and written back in the order the dialog gives, the
// sample editor with its live preview, "Activate Preview", OK and Cancel. A
// configuration file that does not parse is reported in the dialog and never
// overwritten by it.

#include "webtools/codetools/chromiumjsexec.h"

#include <QDialog>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace editor {
class TEasyEdit;
}

namespace webtools {

// Name/value pairs in the order they are written.
using TOrderedJson = std::vector<std::pair<QString, QJsonValue>>;
// The pairs as one line of compact JSON in their order, ending in a line break.
QString OrderedJsonText(const TOrderedJson &Pairs);

class TFormatterSettingsDialog : public QDialog {
public:
    // Tool is the tool's folder under scripts/ ("prettier"), FileName the
    // configuration OK writes, PreviewName the one the preview uses.
    TFormatterSettingsDialog(const QString &Caption, const QString &Tool, const QString &FileName,
                             const QString &PreviewName, const QString &RegistryKey,
                             const QString &RegistryValue, const QString &Sample,
                             QWidget *Parent = nullptr);

    QJsonObject JSON;
    QStringList ExampleCSS; // the sample, as lines
    bool FlagLoadingSettings = false;
    editor::TEasyEdit *EditorExample = nullptr;
    QCheckBox *chAutomaticRefresh = nullptr;
    QTabWidget *Pages = nullptr;

    // Why the configuration could not be read (empty: it could, or there was none).
    QString ParseError() const { return FParseError; }
    // The file the dialog read and OK writes to (the user's copy).
    QString SourceFile() const { return FSourceFile; }
    QString UserFile() const;

    // Writes the preview configuration and runs the tool on the sample.
    void refreshExample();
    // A control changed: apply the enabling rules, refresh when the preview is on.
    void callRefresh();

protected:
    // Reads the configuration into JSON (at creation, after the defaults).
    void loadSettings();
    virtual void applyEnabling() {}
    virtual void readSettings() = 0;
    virtual TOrderedJson writeSettings() const = 0;
    // Runs the tool's preview kind on EditorExample with Handler.
    virtual void runPreview(TJSExecuterResponseEvent Handler) = 0;
    void showEvent(QShowEvent *Event) override;
    void accept() override;

    QString FTool, FFileName, FPreviewName;
    // A failed write warns and goes on (the style sheet dialogs); otherwise
    // it is shown as an error and OK leaves the dialog open.
    bool FGoOnAfterFailedWrite = true;
    // Whether opening the dialog renders the sample once, whatever
    // "Activate Preview" says.
    bool FPreviewOnShow = true;

private:
    void previewReply(const TJsReply &Msg);
    bool writeTo(const QString &Path, QString &Error) const;
    void reportWriteFailure(const QString &Error) const;

    QString FRegistryKey, FRegistryValue;
    QString FSourceFile, FParseError;
    QLabel *FErrorLabel = nullptr;
    bool FAutomaticRefresh = true;
    bool FShownOnce = false;
};

// Prettier for style sheets.
class TfmCSSBeautyPrettier : public TFormatterSettingsDialog {
public:
    explicit TfmCSSBeautyPrettier(QWidget *Parent = nullptr);
    QString CssLanguageName = QStringLiteral("css");

protected:
    void readSettings() override;
    TOrderedJson writeSettings() const override;
    void runPreview(TJSExecuterResponseEvent Handler) override;

private:
    QComboBox *FOpeningBrace, *FSelectorGroups, *FSplitSelector, *FColorCase, *FQuotes;
    QRadioButton *FTabs, *FSpaces;
    QSpinBox *FTabWidth, *FPrintWidth;
};

// The HTML beautifier.
class TfmHTMLBeauty : public TFormatterSettingsDialog {
public:
    explicit TfmHTMLBeauty(QWidget *Parent = nullptr);

protected:
    void applyEnabling() override;
    void readSettings() override;
    TOrderedJson writeSettings() const override;
    void runPreview(TJSExecuterResponseEvent Handler) override;

private:
    QRadioButton *FTabs, *FSpaces;
    QSpinBox *FIndent, *FMaxNewlines;
    QCheckBox *FPreserve, *FIndentInner, *FIndentScripts, *FUnformatted, *FExtraLiners;
    QLineEdit *FUnformattedEdit, *FExtraLinersEdit;
};

// Shows the settings dialog of a tool before an interactive run: false when
// it was cancelled. Tool is "prettier" (Language "css", "less" or "scss"),
// "csscomb" or "beautifyhtml"; any other tool runs as configured.
bool ShowFormatterSettings(const QString &Tool, const QString &Language);

} // namespace webtools
