/*
 * Builds the spell checker's set-up dialog and carries its state between the controls and the
 * shared checker. The constructor fills the controls from the running checker; edits then stay in
 * the controls until OK calls Apply, which reads them back through Settings and Words, hands them
 * to the checker, saves them and rechecks the open documents. Adding a dictionary is the
 * exception: AddDictionary passes the chosen file on at once and refills the list. The dialog
 * closes on OK when Apply succeeds, so a failed save leaves it open with the entries intact.
 */
#include "shell/spelling/frmSpellSetup.h"

#include "foundation/KvBitBtn.h"
#include "foundation/KvImageList.h"
#include "foundation/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace shell {

namespace {

// "de_DE" shown as "de_DE - Deutsch (Deutschland)".
QString dictionaryCaption(const QString &Name)
{
    const QLocale locale(Name);
    // QLocale falls back to the C locale for a name it does not know; such a dictionary is listed
    // under its bare name.
    if (locale.language() == QLocale::C)
        return Name;
    const QString language = locale.nativeLanguageName();
    const QString territory = locale.nativeTerritoryName();
    if (language.isEmpty())
        return Name;
    return territory.isEmpty() ? QStringLiteral("%1 - %2").arg(Name, language)
                               : QStringLiteral("%1 - %2 (%3)").arg(Name, language, territory);
}

} // namespace

TfmSpellSetup::TfmSpellSetup(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmSpellSetup"));
    setWindowTitle(QStringLiteral("Spell Checker"));
    auto *layout = new QVBoxLayout(this);

    auto *dictionaries = new QGroupBox(QStringLiteral("Dictionary"), this);
    auto *dl = new QHBoxLayout(dictionaries);
    cbDictionary = new QComboBox(dictionaries);
    cbDictionary->setObjectName(QStringLiteral("cbDictionary"));
    dl->addWidget(cbDictionary, 1);
    btnAddDictionary = new QPushButton(QStringLiteral("A&dd Dictionary..."), dictionaries);
    btnAddDictionary->setToolTip(
        QStringLiteral("Add a hunspell dictionary: its .dic file and the .aff file beside it"));
    dl->addWidget(btnAddDictionary);
    layout->addWidget(dictionaries);

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *ol = new QVBoxLayout(options);
    cbIgnoreUpperCase = new QCheckBox(QStringLiteral("Ignore words in &UPPERCASE"), options);
    cbIgnoreNumbers =
        new QCheckBox(QStringLiteral("Ignore words with &numbers or underscores"), options);
    cbIgnoreShortWords =
        new QCheckBox(QStringLiteral("Ignore words of one or &two letters"), options);
    for (QCheckBox *c : {cbIgnoreUpperCase, cbIgnoreNumbers, cbIgnoreShortWords})
        ol->addWidget(c);
    layout->addWidget(options);

    auto *custom = new QGroupBox(QStringLiteral("Words you added"), this);
    auto *cl = new QGridLayout(custom);
    lbWords = new QListWidget(custom);
    lbWords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbWords->setSortingEnabled(true);
    // The list spans three rows while the buttons take the first two, which leaves the spare
    // height below them.
    cl->addWidget(lbWords, 0, 0, 3, 1);
    btnAddWord = new QPushButton(QStringLiteral("&Add..."), custom);
    btnRemoveWord = new QPushButton(QStringLiteral("&Remove"), custom);
    cl->addWidget(btnAddWord, 0, 1);
    cl->addWidget(btnRemoveWord, 1, 1);
    layout->addWidget(custom, 1);

    lbStatus = new QLabel(this);
    lbStatus->setWordWrap(true);
    layout->addWidget(lbStatus);

    // The order of the two Add calls matters: the buttons below refer to the pictures by index, 0
    // for OK and 1 for Cancel.
    FImages = new foundation::TCustomImageList(this);
    FImages->Add(style()->standardIcon(QStyle::SP_DialogOkButton).pixmap(16, 16));
    FImages->Add(style()->standardIcon(QStyle::SP_DialogCancelButton).pixmap(16, 16));
    btnOK = new foundation::TKvBitBtn(this);
    btnOK->setText(QStringLiteral("OK"));
    btnOK->SetImages(FImages);
    btnOK->SetImageIndex(0);
    btnOK->setDefault(true);
    btnCancel = new foundation::TKvBitBtn(this);
    btnCancel->setText(QStringLiteral("Cancel"));
    btnCancel->SetImages(FImages);
    btnCancel->SetImageIndex(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnAddDictionary, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Add Dictionary"), QString(),
                                         QStringLiteral("Hunspell dictionaries (*.dic)"));
        if (!file.isEmpty())
            AddDictionary(file);
    });
    connect(btnAddWord, &QPushButton::clicked, this, [this] {
        QString word;
        // Blank entries and words already listed are dropped silently. The comparison is exact, so
        // words that differ in case count as different, and it uses the trimmed text because that
        // is what gets stored.
        if (foundation::InputQuery(QStringLiteral("Add Word"), QStringLiteral("Word:"), word) &&
            !word.trimmed().isEmpty() &&
            lbWords->findItems(word.trimmed(), Qt::MatchExactly).isEmpty())
            lbWords->addItem(word.trimmed());
    });
    // Deleting a QListWidgetItem also takes it out of its list. selectedItems returns a separate
    // list, so the deletions do not disturb the loop.
    connect(btnRemoveWord, &QPushButton::clicked, this,
            [this] { qDeleteAll(lbWords->selectedItems()); });
    connect(lbWords, &QListWidget::itemSelectionChanged, this,
            [this] { btnRemoveWord->setEnabled(!lbWords->selectedItems().isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (Apply())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The dialog starts from what the checker uses now, not from what was last saved; the two can
    // differ after a failed save.
    documents::TSpellChecker &checker = documents::SpellChecker();
    ShowSettings(checker.Settings());
    lbWords->addItems(checker.CustomWords());
    // Nothing is selected yet and no selection change has been signalled, so the button's first
    // state is set by hand.
    btnRemoveWord->setEnabled(false);
    lbStatus->setText(checker.StatusText());
}

// Rebuilds the list and selects an entry by its data, which holds the plain dictionary name; the
// caption is for display. The first entry carries empty data and stands for the automatic choice.
void TfmSpellSetup::fillDictionaries(const QString &Selected)
{
    cbDictionary->clear();
    cbDictionary->addItem(QStringLiteral("Automatic: the language of the system, else English"),
                          QString());
    for (const documents::TDictionaryFiles &d : documents::AvailableDictionaries())
        cbDictionary->addItem(dictionaryCaption(d.Name), d.Name);
    int index = cbDictionary->findData(Selected);
    // With two dictionaries installed and fr_FR stored but missing, a fourth entry is added with
    // fr_FR as its data and index 3 is chosen. Pressing OK then writes fr_FR back unchanged
    // instead of switching to automatic.
    if (index < 0 && !Selected.isEmpty()) {
        // The stored dictionary is gone; it stays chosen until another is.
        cbDictionary->addItem(QStringLiteral("%1 (not installed)").arg(Selected), Selected);
        index = cbDictionary->count() - 1;
    }
    // Any lookup that still found nothing falls back to the automatic entry.
    cbDictionary->setCurrentIndex(std::max(0, index));
}

// Counterpart of Settings. It leaves the word list alone, which the constructor fills separately.
void TfmSpellSetup::ShowSettings(const documents::TSpellSettings &Settings)
{
    fillDictionaries(Settings.Dictionary);
    cbIgnoreUpperCase->setChecked(Settings.IgnoreUpperCase);
    cbIgnoreNumbers->setChecked(Settings.IgnoreNumbers);
    cbIgnoreShortWords->setChecked(Settings.IgnoreShortWords);
}

documents::TSpellSettings TfmSpellSetup::Settings() const
{
    documents::TSpellSettings s;
    // Reads the data, not the caption, so a decorated or not installed entry still gives the bare
    // name.
    s.Dictionary = cbDictionary->currentData().toString();
    s.IgnoreUpperCase = cbIgnoreUpperCase->isChecked();
    s.IgnoreNumbers = cbIgnoreNumbers->isChecked();
    s.IgnoreShortWords = cbIgnoreShortWords->isChecked();
    return s;
}

// Returns the words in the order shown, which is sorted, not the order in which they were added.
QStringList TfmSpellSetup::Words() const
{
    QStringList words;
    for (int i = 0; i < lbWords->count(); ++i)
        words << lbWords->item(i)->text();
    return words;
}

bool TfmSpellSetup::AddDictionary(const QString &DicFile)
{
    QString error;
    const QString name = documents::AddDictionaryFiles(DicFile, &error);
    // An empty name is the sign of failure, and error then supplies the text for the message. The
    // current selection is left as it was.
    if (name.isEmpty()) {
        foundation::ShowMessage(QStringLiteral("The dictionary was not added: %1.").arg(error),
                                foundation::MessageKind::Error);
        return false;
    }
    // The list is read again so that the new dictionary appears in it. The checker keeps its
    // present dictionary until Apply runs.
    fillDictionaries(name);
    return true;
}

// The settings and words go to the checker before the documents are rechecked, so the recheck
// works with the new set-up. Both saves are attempted even when the first fails. A failure does
// not undo what the checker was given, which is why the message says the set-up is in use.
bool TfmSpellSetup::Apply()
{
    documents::TSpellChecker &checker = documents::SpellChecker();
    const documents::TSpellSettings settings = Settings();
    checker.ApplySettings(settings);
    QString error;
    const bool wordsSaved = checker.SetCustomWords(Words(), &error);
    QString storeError;
    const bool stored = settings.Save(&storeError);
    documents::RecheckAllDocuments();
    // Seen when a failed save keeps the dialog open; after a success the OK handler closes it
    // straight away.
    lbStatus->setText(checker.StatusText());
    if (!wordsSaved || !stored) {
        // When both saves fail, the message gives the error of the word list.
        foundation::ShowMessage(
            QStringLiteral("The spell checker's set-up is in use but was not saved: %1")
                .arg(!wordsSaved ? error : storeError),
            foundation::MessageKind::Error);
        return false;
    }
    return true;
}

void ConfigureSpellChecker(QWidget *Parent)
{
    TfmSpellSetup dialog(Parent);
    // The result of exec is not needed, because the OK handler has already applied the changes
    // before the dialog closes.
    dialog.exec();
}

} // namespace shell
