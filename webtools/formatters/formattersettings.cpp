/*
 * Lets the user edit the settings files of the CSS and HTML formatters while watching their effect
 * on a sample. The base dialog owns the cycle: loadSettings parses the tool's file into JSON and
 * the subclass fills its controls from it, a changed control goes through callRefresh to
 * refreshExample, and accept writes the user's file. Previews write the same settings to a
 * separate file and run the real tool on the sample text. Subclass constructors must create their
 * controls before calling loadSettings and connect change signals after it. FlagLoadingSettings
 * holds previews back until loading is done.
 */
#include "webtools/formatters/formattersettings.h"

#include "webtools/codetools/externalexec.h"
#include "webtools/formatters/frmCSSBeautyCssComb.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "platform/CheckedFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace webtools {

namespace {

// The sample gives the options something to act on: selector groups, long selectors, an uppercase
// color, and both single and double quotes.
const char *const kCssSample = "@media (max-width: 600px) {\n"
                               "  .navigation > li > a:hover, .navigation > li.active > a, "
                               ".sidebar .widget-list > li.current-menu-item > a:focus { "
                               "color: #FFCC00; background: url('bg.png') no-repeat }\n"
                               "}\n"
                               "body{margin:0;font-family:\"Open Sans\",Arial,sans-serif}\n"
                               "h1,h2 { font-weight : 700 }\n";

// Has head and body sections, inline tags and a script, which the indentation and extra newline
// options work on.
const char *const kHtmlSample = "<!DOCTYPE html>\n<html>\n<head>\n<title>Sample</title>\n"
                                "<meta charset=\"utf-8\">\n</head>\n<body>\n"
                                "<p>A <b>short</b> paragraph with <a href=\"#\">a link</a>.</p>\n"
                                "<script>function hello(){var s=\"Hi\";if(s){alert(s)}}"
                                "</script>\n</body>\n</html>\n";

// An empty folder stays empty rather than becoming "/", so that writeTo can recognise it and
// refuse to write.
QString settingsFolder()
{
    QString f = foundation::AppFolders.SettingsFolder;
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// A missing key or value gives true, so the preview is on until the user switches it off.
bool readRegistryFlag(const QString &Key, const QString &Value)
{
    try {
        foundation::TRegistryAPI reg;
        if (reg.OpenKeyReadOnly(Key) && reg.ValueExists(Value))
            return reg.ReadBool(Value);
    } catch (...) {
        // An unreadable value counts as never set.
    }
    return true;
}

void writeRegistryFlag(const QString &Key, const QString &Value, bool On)
{
    try {
        foundation::TRegistryAPI reg;
        if (reg.OpenKey(Key, true))
            reg.WriteBool(Value, On);
    } catch (...) {
        // The preview switch is a convenience; losing it loses nothing else.
    }
}

// Created without a parent; the layout it is added to gives it one.
QComboBox *combo(const QStringList &Items)
{
    auto *c = new QComboBox;
    c->addItems(Items);
    return c;
}

QSpinBox *spin(int Min, int Max, int Value)
{
    auto *s = new QSpinBox;
    // The range must be set first, because a spin box clamps its value to the current range: 300
    // would become 99 under the default range.
    s->setRange(Min, Max);
    s->setValue(Value);
    return s;
}

} // namespace

// Builds the object by hand because QJsonObject sorts its keys, while here the pairs keep their
// order. The pairs tabWidth 2 and useTabs false give {"tabWidth":2,"useTabs":false} and a line
// break; an empty list gives {}.
QString OrderedJsonText(const TOrderedJson &Pairs)
{
    QString out = QStringLiteral("{");
    for (size_t i = 0; i < Pairs.size(); ++i) {
        // A one-element array serialises the value with JSON's own escaping.
        QString value = QString::fromUtf8(
            QJsonDocument(QJsonArray{Pairs[i].second}).toJson(QJsonDocument::Compact));
        // Cuts off the array's brackets: ["css"] becomes "css", with its quotes kept.
        value = value.mid(1, value.size() - 2);
        QString key = QString::fromUtf8(
            QJsonDocument(QJsonArray{Pairs[i].first}).toJson(QJsonDocument::Compact));
        key = key.mid(1, key.size() - 2);
        if (i)
            out += QLatin1Char(',');
        out += key + QLatin1Char(':') + value;
    }
    // One line, as the tools' own files are kept.
    out += QStringLiteral("}\n");
    return out;
}

// Builds the frame shared by the dialogs: pages on the left, the sample on the right, the error
// line and buttons below. It cannot load the settings itself, since virtual calls made here would
// not reach the subclass and its controls do not exist yet.
TFormatterSettingsDialog::TFormatterSettingsDialog(const QString &Caption, const QString &Tool,
                                                   const QString &FileName,
                                                   const QString &PreviewName,
                                                   const QString &RegistryKey,
                                                   const QString &RegistryValue,
                                                   const QString &Sample, QWidget *Parent)
    : QDialog(Parent), FTool(Tool), FFileName(FileName), FPreviewName(PreviewName),
      FRegistryKey(RegistryKey), FRegistryValue(RegistryValue)
{
    setWindowTitle(Caption);
    setModal(true);
    ExampleCSS = Sample.split(QLatin1Char('\n'));
    // A sample ending in a line break splits into one empty line too many, which is removed.
    if (!ExampleCSS.isEmpty() && ExampleCSS.last().isEmpty())
        ExampleCSS.removeLast();

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    Pages = new QTabWidget;
    row->addWidget(Pages, 2);
    EditorExample = new editor::TEasyEdit(this);
    EditorExample->SetText(ExampleCSS.join(QLatin1Char('\n')));
    EditorExample->SetReadOnly(true);
    EditorExample->setMinimumSize(420, 320);
    row->addWidget(EditorExample, 3);
    layout->addLayout(row);
    FErrorLabel = new QLabel;
    FErrorLabel->setWordWrap(true);
    FErrorLabel->setVisible(false);
    layout->addWidget(FErrorLabel);
    auto *bottom = new QHBoxLayout;
    chAutomaticRefresh = new QCheckBox(tr("Activate Preview"));
    bottom->addWidget(chAutomaticRefresh);
    bottom->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    // Stays set until loadSettings finishes, so refreshExample does nothing while the subclass is
    // still building its page.
    FlagLoadingSettings = true;
    FAutomaticRefresh = readRegistryFlag(FRegistryKey, FRegistryValue);
    chAutomaticRefresh->setChecked(FAutomaticRefresh);
    // Connected after the box got its stored state, so that setting it starts no preview.
    // Switching the box off later leaves the last result on display.
    connect(chAutomaticRefresh, &QCheckBox::toggled, this, [this] { callRefresh(); });
}

// The file accept writes. The file that was read comes from ToolConfigFile and need not be this
// one.
QString TFormatterSettingsDialog::UserFile() const
{
    return settingsFolder() + FFileName;
}

void TFormatterSettingsDialog::loadSettings()
{
    FlagLoadingSettings = true;
    FSourceFile = ToolConfigFile(FTool, FFileName);
    // Without a readable file the object stays empty, and readSettings falls back to its defaults.
    JSON = QJsonObject();
    QFile f(FSourceFile);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            // A file that is empty or holds only blanks counts as having no settings, not as
            // damaged, so it does not block saving.
            if (!bytes.trimmed().isEmpty())
                FParseError = error.error != QJsonParseError::NoError
                                  ? QStringLiteral("%1 (at byte %2)")
                                        .arg(error.errorString())
                                        .arg(error.offset)
                                  : QStringLiteral("it does not hold a JSON object");
        } else {
            JSON = doc.object();
        }
    }
    // The error text is kept after this message, because accept consults it before overwriting
    // anything.
    if (!FParseError.isEmpty()) {
        FErrorLabel->setText(
            tr("The settings file \"%1\" could not be read: %2. The controls show the defaults; "
               "the file will not be overwritten.")
                .arg(QDir::toNativeSeparators(FSourceFile), FParseError));
        FErrorLabel->setVisible(true);
    }
    // The controls are filled while the flag is still set. Enabling comes last because it depends
    // on the states just loaded.
    readSettings();
    FlagLoadingSettings = false;
    applyEnabling();
}

// The work below is done on the first showing only; hiding and showing the dialog again does not
// run the preview again.
void TFormatterSettingsDialog::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    // Signals are blocked so that setting the box does not start a preview in addition to the one
    // below.
    chAutomaticRefresh->blockSignals(true);
    chAutomaticRefresh->setChecked(FAutomaticRefresh);
    chAutomaticRefresh->blockSignals(false);
    // This first preview runs even when the box is unchecked, because refreshExample does not test
    // it.
    if (FPreviewOnShow)
        refreshExample();
    if (auto *box = findChild<QDialogButtonBox *>())
        if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
            ok->setFocus();
}

// Handles a change in the controls. Enabling is always updated, while the tool runs only with the
// preview switched on.
void TFormatterSettingsDialog::callRefresh()
{
    applyEnabling();
    if (chAutomaticRefresh->isChecked())
        refreshExample();
}

// Writes what the controls show now, through the subclass's writeSettings. On failure Error holds
// the text to show; this method shows nothing itself.
bool TFormatterSettingsDialog::writeTo(const QString &Path, QString &Error) const
{
    const QString folder = settingsFolder();
    // Checked because both callers build Path from this folder: with an empty folder it would be a
    // bare file name, relative to the current directory.
    if (folder.isEmpty()) {
        Error = tr("There is no settings folder to write to.");
        return false;
    }
    return platform::writeFileChecked(Path, OrderedJsonText(writeSettings()).toUtf8(), &Error);
}

// Writes the preview's settings file, puts the sample back and starts the tool; previewReply shows
// the result. The order matters, as the run is meant to use the settings just written.
void TFormatterSettingsDialog::refreshExample()
{
    if (FlagLoadingSettings)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FAutomaticRefresh = chAutomaticRefresh->isChecked();
    QString error;
    // The preview has its own file name, so trying out options leaves the user's saved settings
    // alone until OK.
    const bool written = writeTo(settingsFolder() + FPreviewName, error);
    if (!written)
        reportWriteFailure(error);
    // After a failed write the HTML dialog stops here, while the style sheet dialogs still run
    // their tool.
    if (written || FGoOnAfterFailedWrite) {
        // The editor may hold an earlier result. Restoring the sample makes each run start from
        // the same text instead of formatting its own output.
        EditorExample->SetText(ExampleCSS.join(QLatin1Char('\n')));
        // The reply may arrive after the dialog has been destroyed; the guarded pointer is then
        // null and the reply is dropped.
        QPointer<TFormatterSettingsDialog> self(this);
        runPreview([self](const TJsReply &Msg, const TJsExtraPtr &) {
            if (self)
                self->previewReply(Msg);
        });
    }
    QApplication::restoreOverrideCursor();
}

void TFormatterSettingsDialog::previewReply(const TJsReply &Msg)
{
    if (!Msg.Error.isEmpty()) {
        // The result is not put in place after an error, so the editor is not filled with an empty
        // value.
        ShowToolError(Msg.Error, 0, true, EditorExample, false);
        return;
    }
    QString text = Msg.Value;
    // One final line break is dropped, so the editor does not show an empty last line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    EditorExample->SetText(text);
}

// A parse error blocks OK only while the user's own file exists. If the damaged file lies
// elsewhere and there is no user copy, a new one is written and the damaged file stays untouched.
void TFormatterSettingsDialog::accept()
{
    // A user copy that does not parse may hold work the user wants back.
    if (!FParseError.isEmpty() && QFileInfo::exists(UserFile())) {
        foundation::ShowMessage(
            tr("The settings file \"%1\" does not parse (%2), so it was not overwritten. Correct "
               "or delete it, then open these settings again.")
                .arg(QDir::toNativeSeparators(UserFile()), FParseError),
            foundation::MessageKind::Warning);
        return;
    }
    FAutomaticRefresh = chAutomaticRefresh->isChecked();
    // Stored before the settings file is written, so the preview choice is kept even if that write
    // fails.
    writeRegistryFlag(FRegistryKey, FRegistryValue, FAutomaticRefresh);
    QString error;
    if (!writeTo(UserFile(), error)) {
        reportWriteFailure(error);
        // The style sheet dialogs go on with whatever file the tool then
        // finds; the HTML one stays open so that nothing runs unsaved.
        if (!FGoOnAfterFailedWrite)
            return;
    }
    QDialog::accept();
}

// The severity follows what happens next: a warning where the dialog carries on regardless, an
// error with the bare reason where it stops.
void TFormatterSettingsDialog::reportWriteFailure(const QString &Error) const
{
    if (FGoOnAfterFailedWrite)
        foundation::ShowMessage(tr("Could not save settings file. Please check if the folder is "
                                   "writable.\r\nError: ") +
                                    Error,
                                foundation::MessageKind::Warning);
    else
        foundation::ShowMessage(Error, foundation::MessageKind::Error);
}

// ---------------------------------------------------------------------------

TfmCSSBeautyPrettier::TfmCSSBeautyPrettier(QWidget *Parent)
    : TFormatterSettingsDialog(
          tr("CSS Formatter Settings"), QStringLiteral("prettier"),
          QStringLiteral(".prettierrc.json"), QStringLiteral(".preview.prettierrc.json"),
          QStringLiteral("\\Software\\Vendrel\\Corvane\\7.0\\Tools\\CSS Formatter"),
          QStringLiteral("cssAutomaticRefresh"), QLatin1String(kCssSample), Parent)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    // The order of the items in these lists is part of the file format's mapping: readSettings and
    // writeSettings work with the indexes, so a reordered item would change what is saved.
    FOpeningBrace = combo({tr("Add space"), tr("Add line break")});
    FSelectorGroups = combo({tr("Add line break"), tr("Wrap long lines"), tr("Don't change")});
    FSplitSelector = combo({tr("Wrap long lines"), tr("Don't wrap")});
    FColorCase = combo({tr("Set to lowercase"), tr("Set to uppercase")});
    FQuotes = combo({tr("Single quotes"), tr("Double quotes")});
    FTabs = new QRadioButton(tr("Set to a &tab"));
    FSpaces = new QRadioButton(tr("Set to &spaces:"));
    FTabWidth = spin(0, 300, 2);
    FPrintWidth = spin(0, 300, 80);
    form->addRow(tr("&Space before opening brace:"), FOpeningBrace);
    form->addRow(tr("Sp&lit selector groups:"), FSelectorGroups);
    form->addRow(tr("Split &complex selectors:"), FSplitSelector);
    form->addRow(tr("&Hexadecimal color case:"), FColorCase);
    form->addRow(tr("&Enforce quote style:"), FQuotes);
    form->addRow(FTabs);
    auto *spaces = new QHBoxLayout;
    spaces->addWidget(FSpaces);
    spaces->addWidget(FTabWidth);
    form->addRow(spaces);
    form->addRow(tr("&Line width for wrapping:"), FPrintWidth);
    Pages->addTab(page, tr("Formatting"));

    const foundation::TSettingsOptions &o = foundation::Options.Settings;
    (o.TabsToSpaces ? FSpaces : FTabs)->setChecked(true);
    FTabWidth->setValue(o.BlockIndent);
    // Possible only now that the controls exist, because it calls this class's readSettings.
    loadSettings();
    // Connected after loading, so that filling the controls does not call callRefresh for each
    // value.
    for (QComboBox *c : {FOpeningBrace, FSelectorGroups, FSplitSelector, FColorCase, FQuotes})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { callRefresh(); });
    for (QSpinBox *s : {FTabWidth, FPrintWidth})
        connect(s, &QSpinBox::valueChanged, this, [this] { callRefresh(); });
    // One of the two radio buttons is enough, since choosing either one toggles FTabs.
    connect(FTabs, &QRadioButton::toggled, this, [this] { callRefresh(); });
}

void TfmCSSBeautyPrettier::readSettings()
{
    // Maps a flag to a list index: true is the second item, and false, a missing key or a value of
    // another type is the first.
    auto boolItem = [this](const char *Key) {
        return JSON.value(QLatin1String(Key)).toBool() ? 1 : 0;
    };
    FOpeningBrace->setCurrentIndex(boolItem("openingBraceNewLine"));
    // "space" and "keep" select their items; a missing or unknown word falls back to line breaks,
    // the first item.
    const QString groups = JSON.value(QStringLiteral("selectorGroupSpacing")).toString();
    FSelectorGroups->setCurrentIndex(groups == QLatin1String("space")  ? 1
                                     : groups == QLatin1String("keep") ? 2
                                                                       : 0);
    FSplitSelector->setCurrentIndex(boolItem("preventSplittingSelector"));
    FColorCase->setCurrentIndex(boolItem("colorsUpperCase"));
    // Single quotes is the first item: a missing key selects it.
    FQuotes->setCurrentIndex(JSON.contains(QStringLiteral("singleQuote")) &&
                                     !JSON.value(QStringLiteral("singleQuote")).toBool()
                                 ? 1
                                 : 0);
    // Without the key the editor's own tab size is used. A value that is not a number reads as 0,
    // and the spin box holds the result within 0 to 300.
    FTabWidth->setValue(JSON.contains(QStringLiteral("tabWidth"))
                            ? JSON.value(QStringLiteral("tabWidth")).toInt()
                            : foundation::Options.Settings.TabSize);
    (JSON.value(QStringLiteral("useTabs")).toBool() ? FTabs : FSpaces)->setChecked(true);
    // A file without this key shows 90, not the 80 the spin box was created with.
    FPrintWidth->setValue(JSON.contains(QStringLiteral("printWidth"))
                              ? JSON.value(QStringLiteral("printWidth")).toInt()
                              : 90);
}

// The order of this list is the order of the keys in the file. CssLanguageName is read at each
// write, so it must be set before the first preview or save.
TOrderedJson TfmCSSBeautyPrettier::writeSettings() const
{
    // In the same order as the items of FSelectorGroups. The index is bounded below because a list
    // without a selection reports -1, which then counts as 0.
    static const char *const groups[] = {"newline", "space", "keep"};
    return {
        {QStringLiteral("parser"), CssLanguageName},
        {QStringLiteral("openingBraceNewLine"), FOpeningBrace->currentIndex() == 1},
        {QStringLiteral("selectorGroupSpacing"),
         QLatin1String(groups[qBound(0, FSelectorGroups->currentIndex(), 2)])},
        {QStringLiteral("preventSplittingSelector"), FSplitSelector->currentIndex() == 1},
        {QStringLiteral("colorsUpperCase"), FColorCase->currentIndex() == 1},
        {QStringLiteral("tabWidth"), FTabWidth->value()},
        {QStringLiteral("useTabs"), FTabs->isChecked()},
        {QStringLiteral("singleQuote"), FQuotes->currentIndex() == 0},
        {QStringLiteral("printWidth"), FPrintWidth->value()},
    };
}

// The tool is given the example editor itself, whose text refreshExample has just reset to the
// sample.
void TfmCSSBeautyPrettier::runPreview(TJSExecuterResponseEvent Handler)
{
    RunPrettierCSSTool(1, std::move(Handler), *EditorExample, QStringLiteral("css"), false);
}

// ---------------------------------------------------------------------------

TfmHTMLBeauty::TfmHTMLBeauty(QWidget *Parent)
    : TFormatterSettingsDialog(
          tr("HTML Formatter Settings"), QStringLiteral("beautifyhtml"),
          QStringLiteral(".jsbeautifyrc"), QStringLiteral(".preview.jsbeautifyrc"),
          QStringLiteral("\\Software\\Vendrel\\Corvane\\7.0\\Tools\\HTML Formatter"),
          QStringLiteral("htmlAutomaticRefresh"), QLatin1String(kHtmlSample), Parent)
{
    // Must be set before the refreshExample call at the end of this constructor, which already
    // depends on it.
    FGoOnAfterFailedWrite = false;
    auto *page = new QWidget;
    auto *form = new QVBoxLayout(page);
    FTabs = new QRadioButton(tr("Set to a tab"));
    FSpaces = new QRadioButton(tr("Set to spaces:"));
    FIndent = spin(0, 300, 2);
    FPreserve = new QCheckBox(tr("Preserve empty lines"));
    // The limit starts at 1 because "no empty lines" is expressed by clearing FPreserve, not by a
    // 0 here.
    FMaxNewlines = spin(1, 300, 2);
    FIndentInner = new QCheckBox(tr("Indent <head> and <body> sections"));
    FIndentScripts = new QCheckBox(tr("Indent scripts to the level of the tag"));
    FUnformatted = new QCheckBox(tr("Custom unformatted tags (comma separated)"));
    FUnformattedEdit = new QLineEdit;
    FExtraLiners = new QCheckBox(tr("Extra newline before these tags (comma separated)"));
    // This list is only a suggestion: it is replaced when the file has its own, and saved only
    // when the box is checked.
    FExtraLinersEdit = new QLineEdit(QStringLiteral("head,body,/html"));
    form->addWidget(FTabs);
    auto *spaces = new QHBoxLayout;
    spaces->addWidget(FSpaces);
    spaces->addWidget(FIndent);
    spaces->addStretch();
    form->addLayout(spaces);
    auto *preserve = new QHBoxLayout;
    preserve->addWidget(FPreserve);
    preserve->addWidget(new QLabel(tr("Limit to")));
    preserve->addWidget(FMaxNewlines);
    preserve->addWidget(new QLabel(tr("lines")));
    preserve->addStretch();
    form->addLayout(preserve);
    form->addWidget(FIndentInner);
    form->addWidget(FIndentScripts);
    form->addWidget(FUnformatted);
    form->addWidget(FUnformattedEdit);
    form->addWidget(FExtraLiners);
    form->addWidget(FExtraLinersEdit);
    form->addStretch();
    Pages->addTab(page, tr("Formatting"));

    const foundation::TSettingsOptions &o = foundation::Options.Settings;
    (o.TabsToSpaces ? FSpaces : FTabs)->setChecked(true);
    // This class's readSettings does not touch the indentation controls, so they open with the
    // editor's options and not with the values in the file.
    FIndent->setValue(o.BlockIndent);
    loadSettings();
    // This dialog shows its preview as it is created, and only when the
    // preview is switched on; the style sheet dialogs show theirs on opening.
    FPreviewOnShow = false;
    if (chAutomaticRefresh->isChecked())
        refreshExample();
    // Connected after loading and after the first preview, so that neither is repeated for each
    // control filled.
    for (QCheckBox *c : {FPreserve, FIndentInner, FIndentScripts, FUnformatted, FExtraLiners})
        connect(c, &QCheckBox::toggled, this, [this] { callRefresh(); });
    for (QSpinBox *s : {FIndent, FMaxNewlines})
        connect(s, &QSpinBox::valueChanged, this, [this] { callRefresh(); });
    for (QLineEdit *e : {FUnformattedEdit, FExtraLinersEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { callRefresh(); });
    connect(FTabs, &QRadioButton::toggled, this, [this] { callRefresh(); });
}

// Each field can be edited only while its switch is on. A disabled field keeps its value, so
// switching back on during the same session restores it.
void TfmHTMLBeauty::applyEnabling()
{
    FIndent->setEnabled(FSpaces->isChecked());
    FMaxNewlines->setEnabled(FPreserve->isChecked());
    FUnformattedEdit->setEnabled(FUnformatted->isChecked());
    FExtraLinersEdit->setEnabled(FExtraLiners->isChecked());
}

void TfmHTMLBeauty::readSettings()
{
    // The limit first: a limit above 0 checks the box, an explicit false clears it.
    const int max = JSON.value(QStringLiteral("max_preserve_newlines")).toInt();
    // Only a positive limit is taken over. Otherwise the spin box keeps its starting value of 2,
    // ready for when the box is checked.
    if (max > 0) {
        FMaxNewlines->setValue(max);
        FPreserve->setChecked(true);
    }
    // A missing key reads as false as well. A limit of 5 with preserve_newlines true gives a
    // checked box and 5; the same limit without that key leaves 5 in the field but the box
    // unchecked.
    if (!JSON.value(QStringLiteral("preserve_newlines")).toBool())
        FPreserve->setChecked(false);
    FIndentInner->setChecked(JSON.value(QStringLiteral("indent_inner_html")).toBool());
    // Any other word, or no key at all, clears the box; writeSettings stores "normal" for that
    // state.
    FIndentScripts->setChecked(JSON.value(QStringLiteral("indent_scripts")).toString() ==
                               QLatin1String("keep"));
    // The presence of the key alone checks the box, even if its text is empty. That matches
    // writeSettings, which leaves the key out when the box is clear.
    if (JSON.contains(QStringLiteral("unformatted"))) {
        FUnformatted->setChecked(true);
        FUnformattedEdit->setText(JSON.value(QStringLiteral("unformatted")).toVariant().toString());
    }
    if (JSON.contains(QStringLiteral("extra_liners"))) {
        FExtraLiners->setChecked(true);
        FExtraLinersEdit->setText(
            JSON.value(QStringLiteral("extra_liners")).toVariant().toString());
    }
}

// Builds the list step by step because some keys are written only in certain states, and a missing
// key carries meaning when the file is read again.
TOrderedJson TfmHTMLBeauty::writeSettings() const
{
    TOrderedJson out;
    const bool tabs = FTabs->isChecked();
    // With tabs one level is a single tab, so the size is 1 whatever the disabled spin box shows.
    // With spaces and a value of 4, the size is 4 and indent_char is a blank.
    out.push_back({QStringLiteral("indent_size"), tabs ? 1 : FIndent->value()});
    out.push_back({QStringLiteral("indent_with_tabs"), tabs});
    if (!tabs)
        out.push_back({QStringLiteral("indent_char"), QStringLiteral(" ")});
    out.push_back({QStringLiteral("preserve_newlines"), FPreserve->isChecked()});
    // A cleared box stores 0, so the number in the field is not remembered: a limit of 5 comes
    // back as 2 the next time the dialog opens.
    out.push_back({QStringLiteral("max_preserve_newlines"),
                   FPreserve->isChecked() ? FMaxNewlines->value() : 0});
    out.push_back({QStringLiteral("indent_inner_html"), FIndentInner->isChecked()});
    out.push_back({QStringLiteral("indent_scripts"), FIndentScripts->isChecked()
                                                         ? QStringLiteral("keep")
                                                         : QStringLiteral("normal")});
    if (FUnformatted->isChecked())
        out.push_back({QStringLiteral("unformatted"), FUnformattedEdit->text()});
    if (FExtraLiners->isChecked())
        out.push_back({QStringLiteral("extra_liners"), FExtraLinersEdit->text()});
    return out;
}

void TfmHTMLBeauty::runPreview(TJSExecuterResponseEvent Handler)
{
    RunHTMLBeautifyTool(0, std::move(Handler), *EditorExample);
}

// ---------------------------------------------------------------------------

bool ShowFormatterSettings(const QString &Tool, const QString &Language)
{
    // Owns the dialog although it may also have a parent window: it is deleted on return, which
    // takes it off the parent's list of children.
    std::unique_ptr<TFormatterSettingsDialog> dialog;
    if (Tool == QLatin1String("prettier")) {
        auto *p = new TfmCSSBeautyPrettier(QApplication::activeWindow());
        // Set after the constructor but before exec. That is early enough, because the style sheet
        // dialog runs its first preview only when shown.
        p->CssLanguageName = Language.isEmpty() ? QStringLiteral("css") : Language;
        dialog.reset(p);
    } else if (Tool == QLatin1String("csscomb")) {
        dialog.reset(new TfmCSSBeautyCssComb(QApplication::activeWindow()));
    } else if (Tool == QLatin1String("beautifyhtml")) {
        dialog.reset(new TfmHTMLBeauty(QApplication::activeWindow()));
    } else {
        // A tool without a settings dialog counts as accepted, so the caller gets false only when
        // a dialog was shown and not confirmed.
        return true;
    }
    return dialog->exec() == QDialog::Accepted;
}

} // namespace webtools
