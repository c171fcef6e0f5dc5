// The formatter settings dialogs: what they read from the tool's
// configuration, what OK writes (in the order the tools' files keep), and a
// configuration that does not parse: reported, and never overwritten.

#include "webtools/formatters/formattersettings.h"

#include "webtools/codetools/externalexec.h"

#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "testing/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace webtools;

namespace {

QByteArray readAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FormatterSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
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
    foundation::ScopedPromptHandlers prompts{[this](const QString &Text, foundation::MessageKind,
                                                    const QString &) { messages << Text; }};
};

} // namespace

TEST(FormatterJson, KeysKeepTheirOrderAndEscaping)
{
    const QString text = OrderedJsonText({{QStringLiteral("z"), 1},
                                          {QStringLiteral("a"), QStringLiteral("say \"hi\"\n")},
                                          {QStringLiteral("m"), true}});
    EXPECT_EQ(text, QStringLiteral(
                        "{\n  \"z\": 1,\n  \"a\": \"say \\\"hi\\\"\\n\",\n  \"m\": true\n}\n"));
    EXPECT_TRUE(QJsonDocument::fromJson(text.toUtf8()).isObject());
}

TEST_F(FormatterSettings, PrettierReadsTheUserCopyAndOkWritesEveryKeyInOrder)
{
    testing_support::writeFile(settings.filePath(".prettierrc.json"),
                               "{\"useTabs\": true, \"singleQuote\": false, \"tabWidth\": 3}");
    TfmCSSBeautyPrettier dialog;
    dialog.CssLanguageName = QStringLiteral("scss");
    EXPECT_EQ(dialog.ParseError(), QString());
    static_cast<QDialog &>(dialog).accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QByteArray written = readAll(settings.filePath(".prettierrc.json"));
    const QJsonObject o = QJsonDocument::fromJson(written).object();
    EXPECT_EQ(o.value("parser").toString(), QStringLiteral("scss"));
    EXPECT_TRUE(o.value("useTabs").toBool());
    EXPECT_FALSE(o.value("singleQuote").toBool());
    EXPECT_EQ(o.value("tabWidth").toInt(), 3);
    // A missing line width reads as 90, not the form's 80.
    EXPECT_EQ(o.value("printWidth").toInt(), 90);
    EXPECT_LT(written.indexOf("\"parser\""), written.indexOf("\"openingBraceNewLine\""));
    EXPECT_LT(written.indexOf("\"singleQuote\""), written.indexOf("\"printWidth\""));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(FormatterSettings, AConfigurationThatDoesNotParseIsReportedAndKept)
{
    for (const char *file : {".prettierrc.json", ".jsbeautifyrc"}) {
        SCOPED_TRACE(file);
        messages.clear();
        const QByteArray broken = "{\"printWidth\": 100, oops";
        testing_support::writeFile(settings.filePath(file), broken);
        std::unique_ptr<TFormatterSettingsDialog> dialog;
        if (QLatin1String(file) == QLatin1String(".prettierrc.json"))
            dialog = std::make_unique<TfmCSSBeautyPrettier>();
        else
            dialog = std::make_unique<TfmHTMLBeauty>();
        EXPECT_FALSE(dialog->ParseError().isEmpty());
        static_cast<QDialog &>(*dialog).accept();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(readAll(settings.filePath(file)), broken);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("not overwritten")));
    }
}

TEST_F(FormatterSettings, HtmlKeysFollowTheirCheckBoxes)
{
    testing_support::writeFile(settings.filePath(".jsbeautifyrc"),
                               "{\"preserve_newlines\": true, \"max_preserve_newlines\": 5,"
                               " \"indent_scripts\": \"keep\", \"unformatted\": \"pre,code\"}");
    TfmHTMLBeauty dialog;
    static_cast<QDialog &>(dialog).accept();
    const QJsonObject o =
        QJsonDocument::fromJson(readAll(settings.filePath(".jsbeautifyrc"))).object();
    EXPECT_TRUE(o.value("preserve_newlines").toBool());
    EXPECT_EQ(o.value("max_preserve_newlines").toInt(), 5);
    EXPECT_EQ(o.value("indent_scripts").toString(), QStringLiteral("keep"));
    EXPECT_EQ(o.value("unformatted").toString(), QStringLiteral("pre,code"));
    // Not in the file: its box stays clear and the key is left out.
    EXPECT_FALSE(o.contains("extra_liners"));
}
