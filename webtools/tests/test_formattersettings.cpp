// The formatter settings dialogs: what they read from the tool's
// configuration, what OK writes (in the order the tools' files keep), and a
// configuration that does not parse: reported, and never overwritten.

#include "webtools/formatters/formattersettings.h"
#include "webtools/formatters/frmCSSBeautyCssComb.h"

#include "webtools/codetools/externalexec.h"

#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace webtools;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readSettingsBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test a temporary settings folder, where the dialogs read and write their
// configuration, and collects the messages they would show. A test has to put its file there
// before it creates the dialog, because the dialog reads it while it is being built.
class FormatterSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // The folder is a global of the program, so it is kept here and put back in TearDown;
        // otherwise the tests that follow would work in a folder that is already deleted.
        saved = foundation::AppFolders.SettingsFolder;
        foundation::AppFolders.SettingsFolder = settings.path();
        ToolScriptsFolder() = foundation::GetExeDir() + QStringLiteral("data/scripts/");
    }
    void TearDown() override
    {
        foundation::AppFolders.SettingsFolder = saved;
        ToolScriptsFolder().clear();
    }
    QTemporaryDir settings;
    QString saved;
    QStringList messages;
    // The handler writes to messages, so it is declared after that list: members are destroyed in
    // reverse order, and the handler goes first.
    foundation::ScopedPromptHandlers prompts{[this](const QString &Text, foundation::MessageKind,
                                                    const QString &) { messages << Text; }};
};

} // namespace

TEST(FormatterJson, KeysKeepTheirOrderAndEscaping)
{
    // The keys are given as a list of pairs and stay in the order z, a, m. A QJsonObject would
    // sort them to a, m, z.
    const QString text = OrderedJsonText({{QStringLiteral("z"), 1},
                                          {QStringLiteral("a"), QStringLiteral("say \"hi\"\n")},
                                          {QStringLiteral("m"), true}});
    // One line of compact JSON: a line break inside a value stays escaped.
    EXPECT_EQ(text, QStringLiteral("{\"z\":1,\"a\":\"say \\\"hi\\\"\\n\",\"m\":true}\n"));
    EXPECT_EQ(OrderedJsonText({}), QStringLiteral("{}\n"));
    EXPECT_TRUE(QJsonDocument::fromJson(text.toUtf8()).isObject());
}

TEST_F(FormatterSettings, PrettierReadsTheUserCopyAndOkWritesEveryKeyInOrder)
{
    testing_support::writeFile(settings.filePath(".prettierrc.json"),
                               "{\"useTabs\": true, \"singleQuote\": false, \"tabWidth\": 3}");
    TfmCSSBeautyPrettier dialog;
    // The language is set before OK, as it becomes the "parser" value in the file.
    dialog.CssLanguageName = QStringLiteral("scss");
    EXPECT_EQ(dialog.ParseError(), QString());
    // accept is public and virtual in QDialog, so the call through the base class runs what the
    // dialog itself does on OK.
    static_cast<QDialog &>(dialog).accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QByteArray written = readSettingsBytes(settings.filePath(".prettierrc.json"));
    const QJsonObject o = QJsonDocument::fromJson(written).object();
    EXPECT_EQ(o.value("parser").toString(), QStringLiteral("scss"));
    EXPECT_TRUE(o.value("useTabs").toBool());
    EXPECT_FALSE(o.value("singleQuote").toBool());
    EXPECT_EQ(o.value("tabWidth").toInt(), 3);
    // A missing line width reads as 90, not the form's 80.
    EXPECT_EQ(o.value("printWidth").toInt(), 90);
    // The order is checked in the bytes of the file, since the parsed object sorts its keys and no
    // longer shows it.
    EXPECT_LT(written.indexOf("\"parser\""), written.indexOf("\"openingBraceNewLine\""));
    EXPECT_LT(written.indexOf("\"singleQuote\""), written.indexOf("\"printWidth\""));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(FormatterSettings, AConfigurationThatDoesNotParseIsReportedAndKept)
{
    for (const char *file : {".prettierrc.json", ".jsbeautifyrc", ".csscomb.json"}) {
        SCOPED_TRACE(file);
        messages.clear();
        // The text begins like a good configuration and breaks off after the first key, so taking
        // over the part that can be read would be wrong too.
        const QByteArray broken = "{\"printWidth\": 100, oops";
        testing_support::writeFile(settings.filePath(file), broken);
        std::unique_ptr<TFormatterSettingsDialog> dialog;
        if (QLatin1String(file) == QLatin1String(".prettierrc.json"))
            dialog = std::make_unique<TfmCSSBeautyPrettier>();
        else if (QLatin1String(file) == QLatin1String(".csscomb.json"))
            dialog = std::make_unique<TfmCSSBeautyCssComb>();
        else
            dialog = std::make_unique<TfmHTMLBeauty>();
        EXPECT_FALSE(dialog->ParseError().isEmpty());
        static_cast<QDialog &>(*dialog).accept();
        // OK is refused: the result does not become Accepted and the file keeps its bytes.
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(readSettingsBytes(settings.filePath(file)), broken);
        // The list was cleared before the dialog was made, so this is the one message from
        // creating it and pressing OK together.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("not overwritten")));
    }
}

TEST_F(FormatterSettings, HtmlKeysFollowTheirCheckBoxes)
{
    // Sets a switch, a number and two texts, each of which has to come back unchanged after OK.
    testing_support::writeFile(settings.filePath(".jsbeautifyrc"),
                               "{\"preserve_newlines\": true, \"max_preserve_newlines\": 5,"
                               " \"indent_scripts\": \"keep\", \"unformatted\": \"pre,code\"}");
    TfmHTMLBeauty dialog;
    static_cast<QDialog &>(dialog).accept();
    const QJsonObject o =
        QJsonDocument::fromJson(readSettingsBytes(settings.filePath(".jsbeautifyrc"))).object();
    EXPECT_TRUE(o.value("preserve_newlines").toBool());
    EXPECT_EQ(o.value("max_preserve_newlines").toInt(), 5);
    EXPECT_EQ(o.value("indent_scripts").toString(), QStringLiteral("keep"));
    EXPECT_EQ(o.value("unformatted").toString(), QStringLiteral("pre,code"));
    // Not in the file: its box stays clear and the key is left out.
    EXPECT_FALSE(o.contains("extra_liners"));
}

namespace {

// Presses OK and returns what is now in the file, so the checks see what was written and not the
// state of the controls. The result is tested with EXPECT because ASSERT can only be used in
// functions that return nothing.
QJsonObject acceptCssComb(TfmCSSBeautyCssComb &Dialog, const QString &File)
{
    static_cast<QDialog &>(Dialog).accept();
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
    return QJsonDocument::fromJson(readSettingsBytes(File)).object();
}

} // namespace

TEST_F(FormatterSettings, CssCombKeysFollowTheirControls)
{
    const QString file = settings.filePath(".csscomb.json");
    // Each case sets some controls of a new dialog, presses OK and checks the keys that come of
    // it. The indexes are places in the combo boxes, so a change in the order of their items has
    // to be followed here.
    const struct {
        const char *Name;
        std::function<void(TfmCSSBeautyCssComb &)> Set;
        std::function<void(const QJsonObject &)> Check;
    } cases[] = {
        {"don't change leaves the key out",
         [](TfmCSSBeautyCssComb &d) { d.cbSpaceBeforeOpeningBrace->setCurrentIndex(0); },
         [](const QJsonObject &o) { EXPECT_FALSE(o.contains("space-before-opening-brace")); }},
        {"remove spaces writes the empty string",
         [](TfmCSSBeautyCssComb &d) { d.cbSpaceBeforeOpeningBrace->setCurrentIndex(3); },
         [](const QJsonObject &o) {
             // Asked first, because toString() gives an empty string for a missing key as well.
             ASSERT_TRUE(o.value("space-before-opening-brace").isString());
             EXPECT_EQ(o.value("space-before-opening-brace").toString(), QString());
         }},
        {"line break and expanded colours",
         [](TfmCSSBeautyCssComb &d) {
             // In these boxes index 1 stands for a line break and index 2 for one blank, as the
             // checks below show.
             d.cbSpaceAfterOpeningBrace->setCurrentIndex(1);
             d.cbColorShorthand->setCurrentIndex(1);
             d.cbSpaceBeforeCombinator->setCurrentIndex(2);
         },
         [](const QJsonObject &o) {
             EXPECT_EQ(o.value("space-after-opening-brace").toString(), QStringLiteral("\n"));
             // Compared as a JSON value: toBool() would give false for a missing key too.
             EXPECT_EQ(o.value("color-shorthand"), QJsonValue(false));
             EXPECT_EQ(o.value("space-before-combinator").toString(), QStringLiteral(" "));
         }},
        {"spaces as block indent",
         [](TfmCSSBeautyCssComb &d) {
             d.chBlockIndent->setChecked(true);
             d.rbIndentSpaces->setChecked(true);
             // The number of spaces is written twice: 4 gives a block indent of four blanks and a
             // tab-size of 4.
             d.seIndentSpaces->setValue(4);
         },
         [](const QJsonObject &o) {
             EXPECT_EQ(o.value("block-indent").toString(), QStringLiteral("    "));
             EXPECT_EQ(o.value("tab-size").toInt(), 4);
         }},
        {"a tab as block indent",
         [](TfmCSSBeautyCssComb &d) {
             d.chBlockIndent->setChecked(true);
             d.rbIndentTab->setChecked(true);
         },
         [](const QJsonObject &o) {
             EXPECT_EQ(o.value("block-indent").toString(), QStringLiteral("\t"));
             // With a tab as indent there is no number of spaces to store, so tab-size is left
             // out.
             EXPECT_FALSE(o.contains("tab-size"));
         }},
        {"no sorting still sorts unknown properties",
         [](TfmCSSBeautyCssComb &d) {
             // Index 0 turns sorting off. The fallback is then written as "abc" even though its
             // box is cleared, unlike in the next case, where a cleared box leaves the key out.
             d.cbSortOrder->setCurrentIndex(0);
             d.chSortOrderFallback->setChecked(false);
         },
         [](const QJsonObject &o) {
             EXPECT_FALSE(o.contains("sort-order"));
             EXPECT_EQ(o.value("sort-order-fallback").toString(), QStringLiteral("abc"));
         }},
        {"default sorting copies the preset",
         [](TfmCSSBeautyCssComb &d) {
             d.cbSortOrder->setCurrentIndex(2);
             d.chSortOrderFallback->setChecked(false);
         },
         [](const QJsonObject &o) {
             // The file holds the whole list of properties, and the index of the chosen item goes
             // under a key of its own, next to the list.
             EXPECT_TRUE(o.value("sort-order").isArray());
             EXPECT_GT(o.value("sort-order").toArray().size(), 0);
             EXPECT_EQ(o.value("-mirovel-sort-order-index").toInt(), 2);
             EXPECT_FALSE(o.contains("sort-order-fallback"));
         }},
        {"lines between rulesets cleared keeps the count",
         [](TfmCSSBeautyCssComb &d) {
             // The box decides whether the real key is written. The count goes under a separate
             // key in either case, so it is still there when the box is ticked again.
             d.chLinesBetweenRulesets->setChecked(false);
             d.seLinesBetweenRulesets->setValue(2);
         },
         [](const QJsonObject &o) {
             EXPECT_FALSE(o.contains("lines-between-rulesets"));
             EXPECT_EQ(o.value("-mirovel-lines-between-rulesets-index").toInt(), 2);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts without a file, so its dialog opens with the defaults and not with what
        // the case before has written. The file has to go before the dialog is created.
        QFile::remove(file);
        TfmCSSBeautyCssComb dialog;
        c.Set(dialog);
        c.Check(acceptCssComb(dialog, file));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(FormatterSettings, CssCombReadsWhatItWroteAndDropsUnknownKeys)
{
    const QString file = settings.filePath(".csscomb.json");
    // Holds known values, one value that no item stands for ("sideways") and one key that the
    // dialog does not know, to tell apart what happens to each.
    testing_support::writeFile(file, "{\"block-indent\": \"   \", \"sort-order-fallback\": \"abc\","
                                     " \"-mirovel-sort-order-index\": 0,"
                                     " \"-mirovel-lines-between-rulesets-index\": 2,"
                                     " \"space-after-colon\": \" \", \"color-case\": \"upper\","
                                     " \"quotes\": \"sideways\", \"always-semicolon\": true,"
                                     " \"my-own-key\": 1}");
    TfmCSSBeautyCssComb dialog;
    EXPECT_TRUE(dialog.chBlockIndent->isChecked());
    EXPECT_TRUE(dialog.rbIndentSpaces->isChecked());
    // Three blanks in "block-indent" are read back as the number 3, with the choice of spaces over
    // a tab.
    EXPECT_EQ(dialog.seIndentSpaces->value(), 3);
    EXPECT_TRUE(dialog.chSortOrderFallback->isChecked());
    EXPECT_FALSE(dialog.chLinesBetweenRulesets->isChecked());
    // The count is shown although its box is clear, but it cannot be edited until the box is
    // ticked.
    EXPECT_FALSE(dialog.seLinesBetweenRulesets->isEnabled());
    EXPECT_EQ(dialog.seLinesBetweenRulesets->value(), 2);
    EXPECT_EQ(dialog.cbSpaceAfterColon->currentIndex(), 2);
    EXPECT_EQ(dialog.cbColorCase->currentIndex(), 2);
    // A value no item stands for selects none, and writes nothing back.
    EXPECT_EQ(dialog.cbQuotes->currentIndex(), -1);
    // A key missing from the file selects item 0, which is different from the -1 of a value that
    // is not understood.
    EXPECT_EQ(dialog.cbElementCase->currentIndex(), 0);

    const QJsonObject o = acceptCssComb(dialog, file);
    // OK builds the file anew from the controls and does not merge with the old text, so a key
    // without a control is lost.
    EXPECT_FALSE(o.contains("my-own-key"));
    EXPECT_FALSE(o.contains("quotes"));
    EXPECT_EQ(o.value("block-indent").toString(), QStringLiteral("   "));
    EXPECT_EQ(o.value("color-case").toString(), QStringLiteral("upper"));
    EXPECT_TRUE(o.value("always-semicolon").toBool());
    EXPECT_FALSE(o.value("remove-comments").toBool());
    const QByteArray written = readSettingsBytes(file);
    // As in the Prettier test, the order can be seen in the written bytes but not in the parsed
    // object.
    EXPECT_LT(written.indexOf("\"remove-empty-rulesets\""), written.indexOf("\"always-semicolon\""));
    EXPECT_LT(written.indexOf("\"strip-spaces\""), written.indexOf("\"remove-comments\""));
}

TEST_F(FormatterSettings, AFailedWriteOnOkWarnsAndKeepsTheOldFile)
{
    QString whyNot;
    // Filling a disk needs a small one made for the purpose. Where it cannot be mounted, the test
    // is skipped with the reason and does not fail.
    auto disk = testing_support::FullDisk::make(4096, &whyNot);
    if (!disk || !disk->mounted())
        GTEST_SKIP() << "needs a small file system of its own: " << whyNot.toStdString();
    foundation::AppFolders.SettingsFolder = disk->folder() + u'/';
    const QByteArray old = "{\"useTabs\":true}\n";
    // The old files are written while there is still room; after fill() this would fail.
    for (const char *file : {".prettierrc.json", ".csscomb.json", ".jsbeautifyrc"})
        testing_support::writeFile(disk->folder() + u'/' + QLatin1String(file), old);
    ASSERT_TRUE(disk->fill());
    {
        // Take the last page too, so that no new file fits.
        QFile rest(disk->folder() + QStringLiteral("/rest"));
        ASSERT_TRUE(rest.open(QIODevice::WriteOnly));
        // Writes as many bytes as are still free. The block around it closes the file, and so
        // writes out its buffer, before the first dialog is made.
        rest.write(QByteArray(int(disk->room()), 'r'));
    }
    const struct {
        const char *File;
        std::function<TFormatterSettingsDialog *()> Make;
        // Tells whether the dialog closes with Accepted although its file could not be written. It
        // also selects the message: the dialogs that close use the text about the settings file,
        // the HTML one words it differently.
        bool Closes;
    } cases[] = {
        {".prettierrc.json", [] { return new TfmCSSBeautyPrettier; }, true},
        {".csscomb.json", [] { return new TfmCSSBeautyCssComb; }, true},
        {".jsbeautifyrc", [] { return new TfmHTMLBeauty; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        messages.clear();
        std::unique_ptr<TFormatterSettingsDialog> dialog(c.Make());
        // The HTML dialog's preview, written as it is created, failed too.
        messages.clear();
        static_cast<QDialog &>(*dialog).accept();
        // The style sheet dialogs warn and close; the HTML one stays open.
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.Closes);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].startsWith(QStringLiteral(
                      "Could not save settings file. Please check if the folder is writable.\r\n"
                      "Error: ")),
                  c.Closes)
            << messages[0].toStdString();
        // The old text survives only if a save does not empty the file before the new content is
        // safely on the disk.
        EXPECT_EQ(readSettingsBytes(disk->folder() + u'/' + QLatin1String(c.File)), old);
    }
}
