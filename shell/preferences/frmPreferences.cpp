/*
 * Runs the preferences dialog: the constructor builds the pages, FormShow fills the controls from
 * the global options on the first show, and Apply writes them back, puts them into effect and
 * saves them. File extensions, highlighter styles and the editor font wait in working copies
 * (TempFileExts, ParserArray, EditorFont) until Apply. Colours and associations are loaded only
 * when first needed, and flags tell Apply whether there is anything of them to write.
 * ShowPreferences selects a page before it runs the dialog and refreshes the highlighters after
 * OK.
 */
#include "shell/preferences/frmPreferences.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"
#include "editor/EasyParserStyles.h"
#include "foundation/global.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/common/mz_listviews.h"
#include "shell/common/mz_swatches.h"
#include "shell/datamodule/dmMain.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mz_themes.h"
#include "shell/preferences/associations.h"
#include "shell/preferences/prefbindings.h"
#include "shell/preferences/satellites.h"
#include "shell/services.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/preferences/prefwidgets.h"

namespace shell {

// Position of the last selected navigator item, counted in tree order with parents included. It is
// static, so it outlives the dialog: done() writes it and FormShow reads it.
int TfmPreferences::MemLastPrefPage = 0;

namespace {

// The list pages and the name=value lists they edit.
struct TListBinding {
    // Object name of the tree widget; a page without that widget is skipped when filling and when
    // writing.
    const char *View;
    // Points at the live list, not a copy: writing the page changes the setting itself.
    QStringList *List;
    // Handed to both the filling and the writing call, so that a value is unescaped and escaped by
    // the same rule.
    bool Escaped;
};
// Built anew for each use from the addresses of the two objects. fillListPages and writeListPages
// both walk it, so one row added here is both shown and stored.
QList<TListBinding> listBindings(TWindowEnvironment &Env, foundation::TShellServices &S)
{
    return {{"TooList", &Env.ToolsList, false},
            {"BrowserList", &Env.BrowsersList, false},
            {"OFList", &S.OpenFilterList, false},
            {"SFList", &S.SaveFilterList, false},
            {"lvFolderMappings", &S.FolderMappingList, false},
            {"lvAutoReplace", &Env.AutoReplaceList, true}};
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TfmPreferences::TfmPreferences(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    // ShowPreferences keeps the dialog on the stack, so Qt must not delete it when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    EditorFont = QFont(foundation::Options.Font.Name, foundation::Options.Font.Size);

    Navigator = new QTreeWidget(this);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->setHeaderHidden(true);
    Navigator->setMinimumWidth(200);
    Notebook = new QStackedWidget(this);
    CaptionBar = new QLabel(this);
    CaptionBar->setObjectName(QStringLiteral("CaptionBar"));
    QFont bold = CaptionBar->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    CaptionBar->setFont(bold);
    CaptionBar->setMargin(6);

    // A group without items is a page itself; a group with items gets one page per item, named
    // like "Files - Associations", and none of its own. ShowPage and GetItemByName rely on these
    // names.
    for (const auto &[group, items] : prefui::navigatorTree()) {
        if (items.isEmpty())
            Notebook->addWidget(buildPage(group));
        for (const QString &item : items)
            Notebook->addWidget(buildPage(group + prefui::kSep + item));
    }
    buildNavigator();

    auto *right = new QVBoxLayout;
    right->addWidget(CaptionBar);
    right->addWidget(Notebook, 1);
    auto *rightWidget = new QWidget(this);
    rightWidget->setLayout(right);
    right->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(this);
    split->addWidget(Navigator);
    split->addWidget(rightWidget);
    split->setStretchFactor(1, 1);

    auto *box = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    btnApply = box->button(QDialogButtonBox::Apply);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        // Settings that could not be saved keep the dialog open: the user
        // has been told why, and may free room and press OK again.
        if (Apply())
            accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The result can be ignored here: the dialog stays open either way, and Apply has already
    // reported a failure.
    connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addWidget(box);
    resize(920, 680);

    // Connected last, so that filling the tree above does not switch pages before the rest of the
    // dialog exists.
    connect(Navigator, &QTreeWidget::currentItemChanged, this, [this] { navigatorChanged(); });
}

TfmPreferences::~TfmPreferences() = default;

// ---------------------------------------------------------------------------
// Showing

void TfmPreferences::showEvent(QShowEvent *Event)
{
    // Comes with every show; FormShow itself sees to it that the controls are filled only once.
    QDialog::showEvent(Event);
    FormShow();
}

void TfmPreferences::FormShow()
{
    // A second run would overwrite what the user has typed. Apply calls this too, so that a dialog
    // that was never shown does not write unfilled controls over the options.
    if (FShown)
        return;
    FShown = true;
    foundation::TProgramOptions &o = foundation::Options;
    // The general pass over the controls; what follows are those that need a list, a choice or a
    // conversion first.
    OptionsToControls(this, o);
    // The two radio buttons have no option of their own: an empty backup folder means the first, a
    // set one the second.
    if (auto *same = child<QRadioButton>("rbBackupDef"))
        (o.Files.BackupDir.isEmpty() ? same : child<QRadioButton>("rbBackupToFolder"))
            ->setChecked(true);
    // Kept for Apply, which touches the open document areas only when the option differs from
    // this.
    FShowTabClose = o.Settings.ShowTabClose;
    // A stored name the list lacks is put in as edit text, so it is shown and not replaced by the
    // first entry.
    if (auto *html = child<QComboBox>("cbxHTMLSpec")) {
        html->clear();
        html->addItems(foundation::ShellServices().HtmlSpecNames);
        const int i = html->findText(o.HTML.HTMLSpec);
        if (i >= 0)
            html->setCurrentIndex(i);
        else
            html->setEditText(o.HTML.HTMLSpec);
    }
    if (auto *profile = child<QComboBox>("cbxCSSSpec")) {
        profile->clear();
        profile->addItems(foundation::ShellServices().CssSpecNames);
        // A stored name the list lacks (no list read, or a profile removed)
        // stays as it is until another one is chosen.
        if (profile->findText(o.CSS.CSSSpec) < 0)
            profile->addItem(o.CSS.CSSSpec);
        profile->setCurrentIndex(profile->findText(o.CSS.CSSSpec));
    }
    if (auto *engine = child<QComboBox>("cbxAIEngine")) {
        // The box is searched without the " thinking" suffix: a stored "x thinking" selects "x".
        // Apply asks ModelWithThinking for the full name again. When nothing matches, the
        // selection stays as it is.
        QString stored = o.Tools.AIEngine;
        stored.remove(QStringLiteral(" thinking"));
        if (const int i = engine->findText(stored); i >= 0)
            engine->setCurrentIndex(i);
    }
    if (auto *context = child<QPlainTextEdit>("edAIUserContext"))
        context->setPlainText(o.Tools.AIUserContext);
    if (auto *credits = child<QLabel>("pnlAiCredits"))
        credits->setText(QString::number(o.Tools.AICreditsLeft));
    // The colours of the look in use.
    SetSwatchColors(DarkInterface ? o.ColorsDark : o.Colors);

    fillListPages();
    // One line per file type, such as "HTML=htm,html". The extension page edits these lines, and
    // Apply copies them back by type name.
    TempFileExts.clear();
    for (const foundation::TSupportedFileType &t : std::as_const(foundation::SupportedFileTypes))
        TempFileExts << t.Name + QLatin1Char('=') + t.Extensions;

    LockParser = false;
    RefreshFontPanel();
    // False when SelectPage has already chosen a page, which must not be replaced by the
    // remembered one.
    if (FlagSelectIndex) {
        Navigator->setCurrentItem(Navigator->topLevelItem(0));
        if (MemLastPrefPage > 0) {
            // Counts in the same order as done(), parents included; 0 needs no search, as the
            // first item is current already. A number past the end leaves that first item
            // selected.
            QTreeWidgetItemIterator it(Navigator);
            for (int i = 0; *it; ++it, ++i)
                if (i == MemLastPrefPage) {
                    Navigator->setCurrentItem(*it);
                    break;
                }
        }
    }
    // The box is never left empty: English stands in when no languages are known, and a stored
    // language that is not listed selects the first entry.
    if (auto *languages = child<QComboBox>("cbxLanguages")) {
        languages->clear();
        if (TDataMain *data = TDataMain::Instance())
            languages->addItems(data->Language().Languages());
        if (languages->count() == 0)
            languages->addItem(QStringLiteral("English"));
        const int i = languages->findText(o.InterfaceLanguage);
        languages->setCurrentIndex(i >= 0 ? i : 0);
    }
    AccountToControls();
    if (InitialFocusControl)
        InitialFocusControl->setFocus();
    // Used once; the pointer is dropped so that no later code focuses the control again.
    InitialFocusControl = nullptr;
}

void TfmPreferences::fillListPages()
{
    TWindowEnvironment &env = Environment();
    foundation::TShellServices &s = foundation::ShellServices();
    // Has to run before the preview box is filled below, since RefillDefaultBrowsers reads the
    // additional browsers from the BrowserList widget.
    for (const TListBinding &l : listBindings(env, s))
        if (auto *v = child<QTreeWidget>(l.View)) {
            v->clear();
            FillListViewFromNameValues(v, *l.List, -1, l.Escaped);
        }
    if (auto *files = child<QListWidget>("lbPreviewFiles")) {
        files->clear();
        files->addItems(env.CssPreviewFiles);
    }
    if (auto *standard = child<QTreeWidget>("lvBrowsers")) {
        standard->clear();
        const QStringList names = prefui::standardBrowserNames();
        // The row number is the browser's number: Apply stores the path of row i through
        // standardBrowserPath with the same i.
        for (int i = 0; i < names.size(); ++i)
            new QTreeWidgetItem(
                standard, {names[i], *prefui::standardBrowserPath(foundation::Options.Tools, i)});
    }
    if (auto *combo = child<QComboBox>("cbxDefPreview")) {
        combo->clear();
        RefillDefaultBrowsers();
        // Read after the refill, as the number is a position in the finished box; one that is out
        // of range falls back to entry 0, "Associated".
        const int i = foundation::Options.Tools.Default;
        combo->setCurrentIndex(i >= 0 && i < combo->count() ? i : 0);
    }
}

void TfmPreferences::RefillDefaultBrowsers()
{
    auto *combo = child<QComboBox>("cbxDefPreview");
    auto *extra = child<QTreeWidget>("BrowserList");
    if (!combo || !extra)
        return;
    // Taken before clear(), which resets the index. The choice is kept by position, and an empty
    // box, index -1, ends at "Associated".
    const int keep = combo->currentIndex();
    QStringList items = {QStringLiteral("Associated")};
    // The standard rows are what the numbers mean: the names follow them.
    items << prefui::standardBrowserNames();
    for (int i = 0; i < extra->topLevelItemCount(); ++i)
        items << extra->topLevelItem(i)->text(0);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(keep >= 0 && keep < combo->count() ? keep : 0);
}

QString TfmPreferences::DefaultBrowserPath(int Index, const QStringList &Standard,
                                           const QStringList &Additional)
{
    // The index counts the entries of the preview box: 0 is "Associated" and has no path, 1 to 4
    // are the standard browsers, and from 5 on come the additional ones. Index 2 gives Standard[1]
    // and index 6 gives Additional[1]. An index past either list gives an empty path. The split
    // has to agree with the order in which RefillDefaultBrowsers adds the names.
    if (Index <= 0)
        return QString();
    if (Index <= 4)
        return Standard.value(Index - 1);
    return Additional.value(Index - 5);
}

void TfmPreferences::RefreshFontPanel()
{
    if (auto *panel = child<QLabel>("pnlFont")) {
        // The family the editors really draw with: a stored name that is not installed
        // (the default "Courier New" on most Linux systems) falls back to another font.
        panel->setText(QFontInfo(EditorFont).family() + QLatin1Char(' ') +
                       QString::number(EditorFont.pointSize()) + QStringLiteral("pt"));
        panel->setFont(EditorFont);
    }
    // Shows the plain editor font; SelectElement later adds the bold, italic and other flags of
    // the chosen style.
    if (auto *preview = child<QLabel>("PreviewBox"))
        preview->setFont(EditorFont);
}

void TfmPreferences::AccountToControls()
{
    // Sets every account control from the options, so it also ends the state setAccountBusy leaves
    // behind. It does nothing when the dialog has no account page.
    const foundation::TToolsOptions &t = foundation::Options.Tools;
    auto *mail = child<QLineEdit>("edAccountEmail");
    if (!mail)
        return;
    auto *password = child<QLineEdit>("edAccountPassword");
    mail->setText(t.AccountUsername);
    password->setText(t.AccountPassword);
    // A stored token alone decides whether the user counts as signed in; name and password may be
    // present without one.
    const bool in = !t.AccountToken.isEmpty();
    child<QLabel>("lbAccountStatus")
        ->setText(in ? foundation::strAccountLoggedIn : foundation::strAccountNotLoggedIn);
    mail->setEnabled(!in);
    password->setEnabled(!in);
    child<QPushButton>("btnLogout")->setVisible(in);
    child<QPushButton>("btnManageAccount")->setVisible(in);
    child<QPushButton>("btnLogin")->setVisible(!in);
    child<QPushButton>("btnRegister")->setVisible(!in);
    child<QPushButton>("btnManageAccount")->setEnabled(true);
    // Signing in needs the account service of the AI assistant, and its address.
    const TAIHooks &ai = Hooks().AI;
    // Empty means that signing in is possible. Without a login hook the reason is the fixed text;
    // otherwise the service may give one, and without that callback there is none.
    const QString problem =
        !ai.LoginRequest
            ? QStringLiteral("Not available yet: the online account service is not built.")
            : (ai.AccountServiceProblem ? ai.AccountServiceProblem() : QString());
    // The reason doubles as the tool tip, and an empty one clears the tip.
    for (const char *n : {"btnLogin", "btnRegister", "btnLogout"}) {
        child<QPushButton>(n)->setEnabled(problem.isEmpty());
        child<QPushButton>(n)->setToolTip(problem);
    }
}

void TfmPreferences::setAccountBusy(const QString &Status)
{
    // Shows the status and locks the account controls while a request runs, so that no second one
    // can be started; AccountToControls unlocks them.
    child<QLabel>("lbAccountStatus")->setText(Status);
    for (const char *n : {"btnLogin", "btnRegister", "btnLogout", "btnManageAccount"})
        child<QPushButton>(n)->setEnabled(false);
    for (const char *n : {"edAccountEmail", "edAccountPassword"})
        child<QLineEdit>(n)->setEnabled(false);
}

void TfmPreferences::startAccountRequest(bool Register)
{
    auto *mail = child<QLineEdit>("edAccountEmail");
    auto *password = child<QLineEdit>("edAccountPassword");
    foundation::TToolsOptions &t = foundation::Options.Tools;
    // The name loses surrounding blanks, but the password is taken as typed, since blanks can be
    // part of it.
    t.AccountUsername = mail->text().trimmed();
    t.AccountPassword = password->text();
    if (t.AccountUsername.isEmpty() || t.AccountPassword.isEmpty()) {
        foundation::ShowMessage(foundation::strPleaseEnterEmailAndPassword,
                                foundation::MessageKind::Warning);
        (t.AccountUsername.isEmpty() ? mail : password)->setFocus();
        return;
    }
    // Checked before the controls are locked: with no hook there would be no answer to unlock
    // them.
    const auto &request = Register ? Hooks().AI.RegisterRequest : Hooks().AI.LoginRequest;
    if (!request)
        return;
    // Locked before the request is sent, so that an answer arriving at once is not covered by the
    // busy text.
    setAccountBusy(Register ? foundation::strAccountCreatingAccount
                            : foundation::strAccountLoggingIn);
    request(t.AccountUsername, t.AccountPassword);
}

// ---------------------------------------------------------------------------
// Navigation

QTreeWidgetItem *TfmPreferences::GetItemByName(const QString &Name) const
{
    // Puts together the full name of each item and returns the first that equals Name. A child
    // with a type name in the second role is known by it, as in "Document Types - HTML"; any other
    // child by the part of its page name after the separator. For "Files - Associations" that part
    // is "Associations", which is joined to the parent's name again.
    QTreeWidgetItemIterator it(Navigator);
    for (; *it; ++it) {
        QTreeWidgetItem *item = *it;
        const QString full =
            item->parent()
                ? item->parent()->data(0, Qt::UserRole).toString() + prefui::kSep +
                      (item->data(0, Qt::UserRole + 1).toString().isEmpty()
                           ? item->data(0, Qt::UserRole).toString().section(prefui::kSep, 1)
                           : item->data(0, Qt::UserRole + 1).toString())
                : item->data(0, Qt::UserRole).toString();
        if (full == Name)
            return item;
    }
    return nullptr;
}

void TfmPreferences::SelectPage(const QString &Name)
{
    if (QTreeWidgetItem *item = GetItemByName(Name)) {
        Navigator->setCurrentItem(item);
        // Keeps FormShow from moving to the remembered page. An unknown name changes nothing, so
        // the remembered page is still used.
        FlagSelectIndex = false;
    }
}

void TfmPreferences::navigatorChanged()
{
    QTreeWidgetItem *item = Navigator->currentItem();
    if (!item)
        return;
    QString page = item->data(0, Qt::UserRole).toString();
    // A group that only holds children has no page, so its first child's page is shown. The type
    // name below still comes from the group item itself.
    if (!item->parent() && item->childCount() > 0 && !FPages.contains(page))
        page = item->child(0)->data(0, Qt::UserRole).toString();
    ShowPage(page, item->data(0, Qt::UserRole + 1).toString());
}

QString TfmPreferences::CurrentPageName() const
{
    // A search by value from widget to name; empty when the widget shown is not among the pages.
    return FPages.key(Notebook->currentWidget());
}

void TfmPreferences::ShowPage(const QString &PageName, const QString &TypeName)
{
    // An unknown name leaves the present page, its caption and the current type as they are.
    QWidget *page = FPages.value(PageName);
    if (!page)
        return;
    // Keep the extension list of the type left before another one shows.
    FTypeName = TypeName;
    // The copies are made at the first visit only, so opening the dialog on another page does not
    // wait for them. ColorsLoaded is set by FillColors.
    if (PageName == QLatin1String("Text Editor - Colors") && !ColorsLoaded) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FillColors();
        QApplication::restoreOverrideCursor();
    }
    if (PageName == QLatin1String("Files - Associations"))
        fillAssociations();
    if (PageName == QLatin1String("AI") && !AlreadyUpdatedRemainingCredits) {
        // Set before the request, so that coming back to the page does not send another one; the
        // number is asked for once per dialog.
        AlreadyUpdatedRemainingCredits = true;
        auto *credits = child<QLabel>("pnlAiCredits");
        if (foundation::Options.Tools.AccountToken.isEmpty()) {
            if (credits)
                credits->setText(QStringLiteral("0"));
        } else if (Hooks().AI.RequestRemainingCredits) {
            // The answer may come after the dialog is gone. The label is the dialog's child, so
            // this pointer is null by then.
            QPointer<QLabel> label(credits);
            Hooks().AI.RequestRemainingCredits([this, label](int Code, const QString &Body) {
                // The label is tested before isVisible(): a null label means that the dialog may
                // no longer exist, and then nothing of it may be called.
                if (Code != 200 || !label || !isVisible())
                    return;
                // Parsed without exceptions: a malformed body gives a value that is not an object,
                // and the label keeps the number it had.
                const auto answer = nlohmann::json::parse(Body.toStdString(), nullptr, false);
                if (answer.is_object() && answer.contains("remaining") &&
                    answer["remaining"].is_number_integer())
                    label->setText(QString::number(answer["remaining"].get<long long>()));
            });
        }
    }
    Notebook->setCurrentWidget(page);
    QString caption = QLatin1Char(' ') + prefui::translated(PageName);
    // A name such as "Files - Associations" is shown as "Files » Associations".
    caption.replace(prefui::kSep, QStringLiteral(" » "));
    if (PageName == QLatin1String("Document Types") && !TypeName.isEmpty()) {
        caption += QStringLiteral(" » ") + TypeName;
        child<QLabel>("lbExtensionsLabel")
            ->setText(TypeName + QLatin1Char(' ') +
                      prefui::translated(QStringLiteral("file extensions")));
        // Rebuilt from TempFileExts at every visit, so extensions changed since the last Apply are
        // shown too. "HTML=htm, html" gives the two items htm and html; empty parts are dropped.
        auto *list = child<QListWidget>("lbExtensions");
        list->clear();
        for (const QString &line : std::as_const(TempFileExts))
            if (line.section(QLatin1Char('='), 0, 0) == TypeName)
                for (const QString &e :
                     line.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    list->addItem(e.trimmed());
    }
    CaptionBar->setText(caption);
}

// ---------------------------------------------------------------------------
// Document types and associations

bool TfmPreferences::AddExtension(const QString &Text)
{
    // Without a document type there is no line the extension could go to.
    if (FTypeName.isEmpty())
        return false;
    QString ext = Text;
    ext.remove(QLatin1Char('"'));
    ext = ext.trimmed();
    if (ext.isEmpty())
        ext = QStringLiteral("<none>");
    auto *list = child<QListWidget>("lbExtensions");
    // Qt::MatchFixedString ignores case, so HTM is refused when htm is listed.
    if (!list->findItems(ext, Qt::MatchFixedString).isEmpty()) {
        QApplication::beep();
        return false;
    }
    list->addItem(ext);
    // The line is written anew from the whole list: after xhtml is added, "HTML=htm,html" becomes
    // "HTML=htm,html,xhtml". The file types themselves change only in Apply.
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    for (QString &line : TempFileExts)
        if (line.section(QLatin1Char('='), 0, 0) == FTypeName)
            line = FTypeName + QLatin1Char('=') + all.join(QLatin1Char(','));
    return true;
}

void TfmPreferences::RemoveExtension()
{
    auto *list = child<QListWidget>("lbExtensions");
    if (!list->currentItem()) {
        QApplication::beep();
        return;
    }
    // Deleting a list item also takes it out of its list widget, so no separate removal is needed.
    delete list->currentItem();
    if (list->count() > 0)
        list->setCurrentRow(0);
    // Same rewriting as in AddExtension; when the last extension goes, the line remains as the
    // type name and "=" alone.
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    for (QString &line : TempFileExts)
        if (line.section(QLatin1Char('='), 0, 0) == FTypeName)
            line = FTypeName + QLatin1Char('=') + all.join(QLatin1Char(','));
}

void TfmPreferences::fillAssociations()
{
    // Filled once per dialog; filling again would throw away check marks not applied yet.
    if (AssocLoaded)
        return;
    AssocLoaded = true;
    FillAssociationList(child<QListWidget>("lvAssoc"),
                        [](const QString &Extension) { return IsAssociated(Extension); });
}

bool TfmPreferences::AddAssociation(const QString &Text)
{
    // The page may not have been visited yet. The list is filled first, so that the new item joins
    // the existing ones and a later visit does not fill it again.
    fillAssociations();
    if (!AddAssociationItem(child<QListWidget>("lvAssoc"), Text))
        return false;
    // Makes the next Apply register the list; a refused text leaves the flag alone.
    FlagNeedAssoc = true;
    return true;
}

void TfmPreferences::SetAllAssociations(bool Checked)
{
    // Filled first for the same reason as in AddAssociation: there would be no items to check
    // otherwise.
    fillAssociations();
    auto *list = child<QListWidget>("lvAssoc");
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    FlagNeedAssoc = true;
}

// ---------------------------------------------------------------------------
// Colors

foundation::TEditorColors TfmPreferences::SwatchColors() const
{
    // A swatch without a panel keeps the default of TEditorColors, not the stored colour.
    foundation::TEditorColors c;
    for (const prefui::TSwatchDef &d : prefui::swatchDefs())
        if (auto *p = child<TSwatchPanel>(d.Panel))
            c.*prefui::swatchField(d.Setting) = GetSwatchColor(p);
    return c;
}

void TfmPreferences::SetSwatchColors(const foundation::TEditorColors &Colors)
{
    for (const prefui::TSwatchDef &d : prefui::swatchDefs())
        if (auto *p = child<TSwatchPanel>(d.Panel))
            SetColorSwatch(p, Colors.*prefui::swatchField(d.Setting));
}

void TfmPreferences::FillColors()
{
    // A second run would replace the edited copies with the highlighters' present styles.
    if (ColorsLoaded)
        return;
    ColorsLoaded = true;
    ParserArray.clear();
    auto *language = child<QComboBox>("cbLanguage");
    // Filling the box would otherwise report language changes while ParserArray is still growing;
    // SelectLanguage is called by hand at the end.
    const QSignalBlocker quiet(language);
    language->clear();
    if (TDataMain *data = TDataMain::Instance())
        for (editor::TEasyEditorParser *p : data->Parsers()) {
            // Comes before the copy, which takes the rules, tokens and styles as they are at that
            // moment.
            data->InitParserScript(*p);
            ParserArray << CopyHighlighter(*p);
            // Added in step with ParserArray, so that a position in the box is also the index
            // SelectLanguage expects.
            language->addItem(ParserArray.last().Name);
        }
    language->setCurrentIndex(ParserArray.isEmpty() ? -1 : 0);
    SelectLanguage(ParserArray.isEmpty() ? -1 : 0);
}

void TfmPreferences::SelectLanguage(int Index)
{
    CurHighlighter = Index;
    auto *elements = child<QListWidget>("lbElement");
    const QSignalBlocker quiet(elements);
    elements->clear();
    // With -1, for no highlighters, the element list stays empty and GetCurrentStyle returns null.
    if (Index < 0 || Index >= ParserArray.size())
        return;
    THighlighterCopy &h = ParserArray[Index];
    // One row per token, in token order: GetCurrentStyle turns the row back into a token by its
    // number. A token without a style or a description is listed under its own name, so that no
    // row is left out.
    for (const QString &token : std::as_const(h.Tokens)) {
        const TStyleCopy *s = h.Style(token);
        elements->addItem(s && !s->Description.isEmpty() ? s->Description : token);
    }
    elements->setCurrentRow(0);
    // Signals of the list are blocked here, so the first element has to be shown by hand.
    SelectElement(0);
}

TStyleCopy *TfmPreferences::GetCurrentStyle()
{
    // Goes from row to token to style, the last step by name. Null when no language or row is
    // chosen or the token has no style. The pointer leads into ParserArray, so a change through it
    // edits the copy, not the highlighter.
    if (CurHighlighter < 0 || CurHighlighter >= ParserArray.size())
        return nullptr;
    THighlighterCopy &h = ParserArray[CurHighlighter];
    const int row = child<QListWidget>("lbElement")->currentRow();
    return row >= 0 && row < h.Tokens.size() ? h.Style(h.Tokens[row]) : nullptr;
}

void TfmPreferences::SelectElement(int)
{
    // The row argument is not used: the style comes from the list's current row, so callers may
    // pass 0 merely to refresh the controls.
    const TStyleCopy *s = GetCurrentStyle();
    if (!s)
        return;
    // The former value is put back at the end instead of false, so a caller that already holds the
    // lock does not lose it.
    const bool wasLocked = LockParser;
    LockParser = true;
    SetColorSwatch(child<TSwatchPanel>("pnlForeground"), s->FontColor);
    SetColorSwatch(child<TSwatchPanel>("pnlBackground"), s->Color);
    child<QCheckBox>("cbBold")->setChecked(s->FontStyle & foundation::kFontBold);
    child<QCheckBox>("cbItalic")->setChecked(s->FontStyle & foundation::kFontItalic);
    child<QCheckBox>("cbUnderline")->setChecked(s->FontStyle & foundation::kFontUnderline);
    child<QCheckBox>("cbStrikeOut")->setChecked(s->FontStyle & foundation::kFontStrikeOut);
    auto *preview = child<QLabel>("PreviewBox");
    // Starts from the chosen editor font, so the preview shows a font that is not applied yet.
    QFont f = EditorFont;
    f.setBold(s->FontStyle & foundation::kFontBold);
    f.setItalic(s->FontStyle & foundation::kFontItalic);
    f.setUnderline(s->FontStyle & foundation::kFontUnderline);
    f.setStrikeOut(s->FontStyle & foundation::kFontStrikeOut);
    preview->setFont(f);
    const auto css = [](int Color) { return foundation::ColorToHexResolved(Color); };
    preview->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; }")
                               .arg(css(s->FontColor), css(s->Color)));
    LockParser = wasLocked;
}

bool TfmPreferences::SaveScheme(const QString &FileName, QString *Error) const
{
    // Writes the colours as the dialog shows them, including those not applied yet.
    return SaveColorScheme(FileName, SwatchColors(), ParserArray, Error);
}

bool TfmPreferences::LoadScheme(const QString &FileName)
{
    // A scheme is read into the copies, so they must exist first; their language names also serve
    // to recognise the file.
    FillColors();
    // The colours shown now serve as defaults for swatches the file does not have.
    foundation::TEditorColors swatches = SwatchColors();
    QString error;
    if (!LoadColorScheme(FileName, swatches, ParserArray, &error)) {
        foundation::ShowMessage(
            QStringLiteral("The colour scheme %1 was not loaded: %2. The colours stay as they "
                           "were.")
                .arg(QDir::toNativeSeparators(FileName), error),
            foundation::MessageKind::Warning);
        return false;
    }
    SetSwatchColors(swatches);
    // ParserArray has changed beneath the controls, so the current element is shown again. The
    // editors get the new colours only with Apply.
    SelectElement(0);
    return true;
}

void TfmPreferences::ApplyBackgroundToAllElements()
{
    if (CurHighlighter < 0 || CurHighlighter >= ParserArray.size())
        return;
    const int color = GetSwatchColor(child<TSwatchPanel>("pnlBackground"));
    THighlighterCopy &h = ParserArray[CurHighlighter];
    // Stops after the token styles; the fixed editor styles behind them keep their background.
    for (int i = 0; i < h.TokenStyleCount(); ++i)
        h.Styles[i].Color = color;
    SelectElement(0);
}

void TfmPreferences::ApplyStyleToAllLanguages(bool AllStyles)
{
    if (CurHighlighter < 0 || CurHighlighter >= ParserArray.size())
        return;
    // A copy, because the call below also writes to this language: without it, a style changed in
    // one pass could become the source of a later one.
    const THighlighterCopy source = ParserArray[CurHighlighter];
    const bool html = source.IsHtmlFamily();
    if (AllStyles) {
        for (int i = 0; i < source.TokenStyleCount(); ++i)
            ApplyStyleToAllOther(ParserArray, source.Styles[i], source.Tokens[i], html);
    } else if (const TStyleCopy *s = GetCurrentStyle()) {
        // GetCurrentStyle has just returned a style, so the row is a valid token number. The style
        // passed lies in ParserArray itself, which ApplyStyleToAllOther allows by copying its
        // values first.
        const int row = child<QListWidget>("lbElement")->currentRow();
        ApplyStyleToAllOther(ParserArray, *s, source.Tokens[row], html);
    }
}

// ---------------------------------------------------------------------------
// Apply

void TfmPreferences::writeListPages()
{
    // The counterpart of fillListPages, writing straight into the live lists. The standard
    // browsers are left to Apply, which also needs their paths to find the default one.
    TWindowEnvironment &env = Environment();
    foundation::TShellServices &s = foundation::ShellServices();
    for (const TListBinding &l : listBindings(env, s))
        if (auto *v = child<QTreeWidget>(l.View))
            ListViewToNameValues(v, *l.List, l.Escaped);
    if (auto *files = child<QListWidget>("lbPreviewFiles")) {
        env.CssPreviewFiles.clear();
        for (int i = 0; i < files->count(); ++i)
            env.CssPreviewFiles << files->item(i)->text();
    }
}

bool TfmPreferences::Apply()
{
    // Fills the controls if the dialog was never shown; everything below reads from them.
    FormShow();
    foundation::TProgramOptions &o = foundation::Options;
    // 1. Options from the controls.
    ControlsToOptions(this, o);
    // These fields have no place in the general pass; each brings its own function for storing the
    // text, and one without it is skipped.
    for (const prefui::TExtraPrefField &field : std::as_const(prefui::ExtraPrefFields()))
        if (auto *edit = findChild<QLineEdit *>(field.ObjectName); edit && field.Write)
            field.Write(edit->text().trimmed());
    // Index -1 means that nothing is chosen, and the stored profile is kept.
    if (auto *profile = child<QComboBox>("cbxCSSSpec"); profile && profile->currentIndex() >= 0)
        o.CSS.CSSSpec = profile->currentText();
    if (auto *engine = child<QComboBox>("cbxAIEngine"))
        o.Tools.AIEngine = foundation::NormalizeAIEngine(
            Hooks().AI.ModelWithThinking ? Hooks().AI.ModelWithThinking(engine->currentText())
                                         : engine->currentText());
    if (auto *context = child<QPlainTextEdit>("edAIUserContext"))
        o.Tools.AIUserContext = context->toPlainText().trimmed();
    o.Font.Name = EditorFont.family();
    // Qt gives a point size of -1 for a font set in pixels; the stored size is kept then.
    o.Font.Size = EditorFont.pointSize() > 0 ? EditorFont.pointSize() : o.Font.Size;
    // The field is disabled while the user is signed in, and the stored name then stays.
    if (auto *mail = child<QLineEdit>("edAccountEmail"); mail && mail->isEnabled())
        o.Tools.AccountUsername = mail->text().trimmed();
    for (const QString &line : std::as_const(TempFileExts))
        for (foundation::TSupportedFileType &t : foundation::SupportedFileTypes)
            if (t.Name == line.section(QLatin1Char('='), 0, 0))
                t.Extensions = line.section(QLatin1Char('='), 1);

    // 2-3. The lists, and the menus and filters built from them.
    writeListPages();
    TWindowEnvironment &env = Environment();
    foundation::TShellServices &s = foundation::ShellServices();
    // Runs after writeListPages, so that the menu is built from the edited list; the same goes for
    // the file filters below.
    if (TDataActions *actions = TDataActions::Instance())
        actions->LoadToolsMenu(env.ToolsList);
    // Without the converter both dialog filters stay as they were.
    if (s.NameValuesToFilter) {
        env.OpenDialogFilter = s.NameValuesToFilter(s.OpenFilterList);
        env.SaveDialogFilter = s.NameValuesToFilter(s.SaveFilterList);
        if (s.SetOpenDialogFilter)
            s.SetOpenDialogFilter(env.OpenDialogFilter);
        if (s.SetSaveDialogFilter)
            s.SetSaveDialogFilter(env.SaveDialogFilter);
    }

    // 4. Browsers.
    if (auto *standard = child<QTreeWidget>("lvBrowsers")) {
        // Paths are gathered in row order, so that DefaultBrowserPath can pick one by number. With
        // entry 5 chosen, the first additional browser's path becomes DefPreview.
        QStringList paths, extra;
        for (int i = 0; i < standard->topLevelItemCount(); ++i) {
            paths << standard->topLevelItem(i)->text(1);
            *prefui::standardBrowserPath(o.Tools, i) = paths.last();
        }
        auto *list = child<QTreeWidget>("BrowserList");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            extra << list->topLevelItem(i)->text(1);
        // An empty box gives -1, which is stored as 0, "Associated".
        o.Tools.Default = qMax(0, child<QComboBox>("cbxDefPreview")->currentIndex());
        o.DefPreview = DefaultBrowserPath(o.Tools.Default, paths, extra);
    }

    // 5. The swatches belong to the look in use.
    (DarkInterface ? o.ColorsDark : o.Colors) = SwatchColors();
    if (s.SetGeneralColorsDarkOrLight)
        s.SetGeneralColorsDarkOrLight();

    // 6. Tab close buttons.
    if (o.Settings.ShowTabClose != FShowTabClose) {
        // The new value is remembered, so a second Apply in the same dialog compares with what is
        // now in effect.
        FShowTabClose = o.Settings.ShowTabClose;
        for (QWidget *w : QApplication::allWidgets())
            if (auto *area = qobject_cast<TDocumentArea *>(w))
                area->SetTabsClosable(FShowTabClose);
    }

    // 7. Highlighter colours.
    if (ColorsLoaded)
        if (TDataMain *data = TDataMain::Instance())
            for (const THighlighterCopy &c : std::as_const(ParserArray))
                if (editor::TEasyEditorParser *p = data->ParserByName(c.ComponentName))
                    CopyBackHighlighter(c, *p);

    // 8. Spell checking.
    if (TDataActions *actions = TDataActions::Instance())
        if (QAction *a = actions->Action(QStringLiteral("ActAutoSpellCheck")))
            a->setChecked(o.Tools.SpellAutoCheck);

    // 9. Editors, associations, caret features, language.
    CallHook(Hooks().Documents.RefreshAllEditors);
    // Registration changes the user's desktop settings, so it runs only when the list was changed,
    // and once per change.
    if (FlagNeedAssoc) {
        RegisterListedAssociations(child<QListWidget>("lvAssoc"));
        FlagNeedAssoc = false;
    }
    // The inspector starts empty: the caret features fill it again as the
    // new settings have it.
    if (const auto &clear = documents::ShellHooks().ClearInspector)
        clear();
    if (const auto &invoke = foundation::ChildFormServices().InvokeCodeFeatures)
        invoke(1 | 2 | 4 | 8);
    if (auto *languages = child<QComboBox>("cbxLanguages")) {
        o.InterfaceLanguage = languages->currentText();
        if (TDataMain *data = TDataMain::Instance())
            if (data->Language().Languages().contains(o.InterfaceLanguage))
                data->Language().SetLanguage(o.InterfaceLanguage);
    }

    CallHook(Hooks().AI.SettingsChanged);
    AccountToControls();

    // 10. Save.
    const QStringList failures = SaveEnvironment();
    // Saving comes last, so that it includes all the steps above. When it fails, the new settings
    // are in effect all the same, and false keeps the dialog open after OK.
    if (failures.isEmpty())
        return true;
    foundation::ShowMessage(SettingsNotSavedText(failures), foundation::MessageKind::Error);
    return false;
}

void TfmPreferences::done(int Result)
{
    // QDialog passes both accept and reject through here, so the page is remembered after Cancel
    // too. Counted as FormShow counts it.
    QTreeWidgetItemIterator it(Navigator);
    for (int i = 0; *it; ++it, ++i)
        if (*it == Navigator->currentItem())
            MemLastPrefPage = i;
    QDialog::done(Result);
}

void ShowPreferences(QWidget *Owner, const QString &Page, const QString &FocusControl)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TfmPreferences dialog(Owner);
    if (!Page.isEmpty()) {
        // Before exec(), because FormShow runs with the first show and has to find the page
        // already chosen.
        dialog.SelectPage(Page);
        TfmPreferences::MemLastPrefPage = 0;
    }
    // The constructor has built the pages by now, so a control on a page not yet visited can be
    // found as well; an unknown name gives null and FormShow sets no focus.
    if (!FocusControl.isEmpty())
        dialog.InitialFocusControl = dialog.findChild<QWidget *>(FocusControl);
    // Restored before exec(), or the wait cursor would stay for as long as the dialog is open.
    QApplication::restoreOverrideCursor();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A changed CSS profile: the property words of every highlighter that
    // lists them (a style sheet in the background has its own highlighter).
    TDataMain *data = TDataMain::Instance();
    if (!data)
        return;
    for (editor::TEasyEditorParser *parser : data->Parsers())
        data->RefreshCustomReswords(*parser);
    // Repaints the active editor, so that the refreshed words show at once.
    if (editor::TCustomEasyEdit *active = documents::GetActiveEditor())
        active->viewport()->update();
}

void ShowAccountPreferences(QWidget *Owner)
{
    ShowPreferences(Owner, QStringLiteral("Account"), QStringLiteral("edAccountEmail"));
}

} // namespace shell
