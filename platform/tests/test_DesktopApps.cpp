// The desktop's applications for a file, read from installed .desktop files
// and mimeapps.list in private XDG folders: the default first, then the
// added associations and the applications that name the type or a type it is
// a kind of, without removed, hidden or absent ones; and their command lines
// with the field codes filled in, run for real.

#include "platform/DesktopApps.h"

#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DesktopApps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testing_support::usePrivateUserFolders(env, dir.path());
        // The system's folders: one of ours, so the machine's applications stay
        // out; the shared MIME database is the machine's.
        QDir().mkpath(dir.filePath("system"));
        ASSERT_TRUE(QFile::link("/usr/share/mime", dir.filePath("system/mime")));
        env.set("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("system")));
        env.set("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath("etc")));
        env.set("XDG_CURRENT_DESKTOP", "Test:Other");
    }
    QString app(const QString &Where, const QString &Id, const QString &Body)
    {
        const QString file = dir.filePath(Where + "/applications/" + Id);
        testing_support::writeFile(file, "[Desktop Entry]\nType=Application\n" + Body.toUtf8());
        return file;
    }
    std::string names(const QList<platform::TDesktopApp> &Apps)
    {
        QStringList out;
        for (const platform::TDesktopApp &a : Apps)
            out << a.Name;
        return out.join(u',').toStdString();
    }
    QTemporaryDir dir;
    testing_support::ScopedEnvironment env;
};

} // namespace

TEST_F(DesktopApps, TheDefaultComesFirstThenTheAssociatedOnes)
{
    const QString css = dir.filePath("site/style.css");
    testing_support::writeFile(css, "a { color: red }\n");
    app("system", "gedit.desktop",
        "Name=Text Editor\nName[de]=Texteditor\nExec=gedit %U\n"
        "MimeType=text/plain;\n");
    app("system", "styler.desktop", "Name=Styler\nExec=styler %f\nMimeType=text/css;\n");
    app("system", "viewer.desktop", "Name=Viewer\nExec=viewer %f\nMimeType=text/css;\n");
    app("system", "hidden-helper.desktop",
        "Name=Helper\nExec=helper %f\nMimeType=text/css;\nNoDisplay=true\n");
    app("system", "gone.desktop",
        "Name=Gone\nExec=gone %f\nTryExec=corvane-no-such-program\nMimeType=text/css;\n");
    app("system", "vendor/suite.desktop", "Name=Suite\nExec=suite %F\n");
    // The user's own copy of an application hides the system's.
    app("data", "viewer.desktop", "Name=Viewer\nHidden=true\n");

    bool isDefault = true;
    // Without choices: the CSS handlers by name, then the plain-text ones.
    EXPECT_EQ(names(platform::ApplicationsForFile(css, &isDefault)), "Styler,Text Editor");
    EXPECT_FALSE(isDefault);

    // The desktop's choices: the user's default wins over the system's, added
    // associations come next (a hidden helper too, when chosen), a removed
    // one goes.
    testing_support::writeFile(dir.filePath("system/applications/mimeapps.list"),
                               "[Default Applications]\ntext/css=styler.desktop\n");
    testing_support::writeFile(dir.filePath("config/test-mimeapps.list"),
                               "[Default Applications]\ntext/css=missing.desktop;gedit.desktop\n"
                               "[Added Associations]\ntext/css=vendor-suite.desktop;"
                               "hidden-helper.desktop;\n"
                               "[Removed Associations]\ntext/css=styler.desktop\n");
    EXPECT_EQ(names(platform::ApplicationsForFile(css, &isDefault)), "Text Editor,Suite,Helper");
    EXPECT_TRUE(isDefault);

    // A type without handlers of its own takes those of the type it is a kind of.
    const QString notes = dir.filePath("site/notes.txt");
    testing_support::writeFile(notes, "plain\n");
    EXPECT_EQ(names(platform::ApplicationsForFile(notes)), "Text Editor");
    EXPECT_EQ(platform::MimeTypeOfFile(css), "text/css");
}

TEST_F(DesktopApps, FieldCodesFillTheCommandLine)
{
    platform::TDesktopApp a;
    a.Name = "My App";
    a.Icon = "my-icon";
    a.File = "/apps/my.desktop";
    const QStringList files{"/site/a b.css", "/site/c.css"};
    const struct {
        const char *Exec;
        QStringList Files;
        QList<QStringList> Runs;
    } cases[] = {
        {"tool %F", files, {{"tool", "/site/a b.css", "/site/c.css"}}},
        {"tool %U", {"/site/a b.css"}, {{"tool", "file:///site/a b.css"}}},
        {"tool --open %f",
         files,
         {{"tool", "--open", "/site/a b.css"}, {"tool", "--open", "/site/c.css"}}},
        {"tool %u", {"/x.css"}, {{"tool", "file:///x.css"}}},
        {"\"/opt/my tool/run\" %i --name=%c %k 100%% %d %f",
         {"/x.css"},
         {{"/opt/my tool/run", "--icon", "my-icon", "--name=My App", "/apps/my.desktop", "100%",
           "/x.css"}}},
        {"sh -c \"echo \\\"\\$1\\\"\" %f", {"/x.css"}, {{"sh", "-c", "echo \"$1\"", "/x.css"}}},
        {"tool", files, {{"tool"}}},
        {"tool %f", {}, {{"tool"}}},
        {"", files, {}},
    };
    for (const auto &c : cases) {
        a.Exec = QString::fromUtf8(c.Exec);
        EXPECT_EQ(platform::DesktopCommandLines(a, c.Files), c.Runs) << c.Exec;
    }
}

TEST_F(DesktopApps, AnApplicationRunsOnTheFile)
{
    const QString out = dir.filePath("ran.txt");
    const QString script = dir.filePath("bin/record");
    testing_support::writeFile(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.part\"\n"
                                       "mv \"$0.part\" \"" +
                                           out.toUtf8() + "\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString page = dir.filePath("site/my page.html");
    testing_support::writeFile(page, "<p>x</p>\n");
    app("data", "record.desktop",
        "Name=Recorder\nExec=\"" + script + "\" --file %f\nMimeType=text/html;\n");
    const QList<platform::TDesktopApp> apps = platform::ApplicationsForFile(page);
    ASSERT_EQ(names(apps), "Recorder");
    EXPECT_EQ(platform::LaunchDesktopApp(apps.first(), {page}), 0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(out); }, 10000));
    EXPECT_EQ(QString::fromUtf8(testing_support::readFile(out)), "--file|" + page + "|");

    platform::TDesktopApp missing = apps.first();
    missing.Exec = "corvane-no-such-program %f";
    EXPECT_EQ(platform::LaunchDesktopApp(missing, {page}), ENOENT);
}

// A program that runs in a terminal (vim, mc) runs in the desktop's terminal
// emulator; without one it is not offered, since started bare it would have
// nowhere to show itself.
TEST_F(DesktopApps, TerminalProgramsRunInTheDesktopsTerminal)
{
    const QString out = dir.filePath("ran.txt");
    const QString terminal = dir.filePath("bin/x-terminal-emulator");
    testing_support::writeFile(terminal, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.part\"\n"
                                         "/bin/mv \"$0.part\" \"" +
                                             out.toUtf8() + "\"\n");
    QFile::setPermissions(terminal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString page = dir.filePath("site/page.html");
    testing_support::writeFile(page, "<p>x</p>\n");
    app("system", "vi.desktop", "Name=Vi\nExec=vi %F\nTerminal=true\nMimeType=text/html;\n");
    app("system", "pages.desktop", "Name=Pages\nExec=pages %f\nMimeType=text/html;\n");

    env.set("PATH", QFile::encodeName(dir.filePath("no-terminal")));
    EXPECT_EQ(names(platform::ApplicationsForFile(page)), "Pages");

    env.set("PATH", QFile::encodeName(dir.filePath("bin")));
    const QList<platform::TDesktopApp> apps = platform::ApplicationsForFile(page);
    ASSERT_EQ(names(apps), "Pages,Vi");
    EXPECT_EQ(platform::DesktopCommandLines(apps[1], {page}),
              QList<QStringList>({{terminal, "-e", "vi", page}}));
    EXPECT_EQ(platform::LaunchDesktopApp(apps[1], {page}), 0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(out); }, 10000));
    EXPECT_EQ(QString::fromUtf8(testing_support::readFile(out)), "-e|vi|" + page + "|");
}
