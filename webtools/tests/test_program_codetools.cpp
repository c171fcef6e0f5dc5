// The formatters and HTML Tidy in the running program: the file a save
// writes after a run holds exactly what the tool itself writes for the same
// input and settings, down to the final line break.

#include "WebToolsProgram.h"

#include "webtools/codetools/chromiumjsexec.h"
#include "webtools/codetools/externalexec.h"
#include "webtools/formatters/formattersettings.h"
#include "webtools/tests/CodeToolsTestSupport.h"
#include "webtools/tidy/tidyruns.h"

#include "editor/EasyEditor.h"
#include "foundation/proclib.h"
#include "foundation/stringsu.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace program_codetools {

// The tidy program on a copy of Text with the configuration Config; what it
// wrote back.
QString tidyProgram(const QByteArray &Text, const QByteArray &Config)
{
    QTemporaryDir dir;
    const QString page = testing_support::writeFile(dir.filePath("page.html"), Text);
    const QString config = testing_support::writeFile(dir.filePath("tidy.cfg"), Config);
    QProcess tidy;
    tidy.start(QStringLiteral("tidy"), {QStringLiteral("-config"), config, page});
    EXPECT_TRUE(tidy.waitForFinished(60000));
    EXPECT_LT(tidy.exitCode(), 2) << tidy.readAll().toStdString();
    QFile f(page);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ProgramCodeTools : public WebToolsProgram {
protected:
    void SetUp() override
    {
        WebToolsProgram::SetUp();
        // The settings dialog is answered with OK on the settings as they are.
        webtools::ToolSettingsDialog() = [](const QString &, const QString &) { return true; };
        ASSERT_NE(webtools::GetJsExecuter(), nullptr);
    }
    void TearDown() override
    {
        webtools::ToolSettingsDialog() = &webtools::ShowFormatterSettings;
        WebToolsProgram::TearDown();
    }
    // Runs a command on the active document and waits until its text changed.
    bool runChanging(const char *Command, documents::TChildForm *F)
    {
        const QString before = textOf(F);
        action(Command)->trigger();
        return QTest::qWaitFor([&] { return textOf(F) != before; }, 60000);
    }
};

TEST_F(ProgramCodeTools, PrettierWritesWhatNodeWrites)
{
    const QString config = foundation::GetExeDir() + "data/scripts/prettier/.prettierrc.json";
    const QByteArray sheet = "a{color:red;background:blue}\n"
                             "@media (max-width:600px){.x>.y{margin:0 auto}}\n"
                             "/* keep */ b , i{font:12px/1.5 \"Open Sans\",sans-serif}\n";
    const struct {
        const char *Name;
        QByteArray Text;
    } cases[] = {
        {"a file ending with a line break", sheet},
        {"a file without one", sheet.chopped(1)},
        {"a framework sheet", testing_support::readFile(testing_support::sourceDir() +
                                                        "/language/tests/fixtures/normalize.css")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Text.isEmpty());
        documents::TChildForm *f = open(QStringLiteral("%1.css").arg(&c - cases), c.Text);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(runChanging("ActCSSFormatter", f));
        EXPECT_EQ(saved(f), codetools_test::nodePrettier(QString::fromUtf8(c.Text), "css", config));
        f->Editor->Undo();
        EXPECT_EQ(saved(f), QString::fromUtf8(c.Text)) << "one undo gives the file back";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(ProgramCodeTools, TidyWritesWhatTheTidyProgramWrites)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty())
        << "HTML Tidy is missing: run tools/setup.sh";
    testing_support::writeFile(foundation::AppFolders.SettingsFolder + "/tidy.dat",
                               "[Clean]\r\ndefault=1\r\nwrite-back=yes\r\nindent=auto\r\n");
    const QByteArray page = "<!DOCTYPE html>\n<html><head><title>t</title></head>\n"
                            "<body><p>caf\xc3\xa9<p>two</body></html>\n";
    documents::TChildForm *f = open("page.html", page);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(runChanging("ActTidyRun", f));
    EXPECT_EQ(saved(f), tidyProgram(page, "indent: auto\nwrite-back: yes\n"
                                          "input-encoding: utf8\noutput-encoding: utf8\n"));
    f->Editor->Undo();
    EXPECT_EQ(saved(f), QString::fromUtf8(page));
}

// Without Terser's script (a broken installation), Minify JavaScript Code in
// a script does nothing, as every code tool does without its script; in a
// page it explains where the caret must be, as without a script block.
TEST_F(ProgramCodeTools, MinifyJavaScriptWithoutTheToolScript)
{
    QTemporaryDir empty;
    webtools::ToolScriptsFolder() = empty.path();
    const auto restore = qScopeGuard([] { webtools::ToolScriptsFolder().clear(); });
    const QByteArray script = "function f(a) {\n  return a + 1;\n}\n";
    documents::TChildForm *js = open("app.js", script);
    ASSERT_NE(js, nullptr);
    const QString before = textOf(js);
    action("ActJavascriptMinify")->trigger();
    QTest::qWait(200);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(textOf(js), before);

    documents::TChildForm *page =
        openAt("page.html", "<body>\n<script>\nvar a = 1 |+ 2;\n</script>\n</body>\n");
    ASSERT_NE(page, nullptr);
    action("ActJavascriptMinify")->trigger();
    EXPECT_EQ(messages, QStringList{foundation::strNoJavaScriptBlocks});
}

} // namespace program_codetools
