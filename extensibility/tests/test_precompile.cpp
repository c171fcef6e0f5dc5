/*
 * Runs short script texts through PrecompileScript against a temporary plug-in folder and compares
 * the returned text, or the error raised, with what is expected. The tests cover blocks guarded by
 * the build number, pasted include files and their decoding, and the include names that are
 * refused. The fixture's run gives the result back, while failure turns an EPrecompileError into
 * its message so that error cases compare as plain strings. A file that an include names has to be
 * written with put before the script runs.
 */
#include "extensibility/script/precompile.h"

#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace extensibility;

namespace {

constexpr int kBuild = 300;

class Precompile : public ::testing::Test {
protected:
    // Names are appended directly, hence the closing slash. The folder lies one level below the
    // temporary directory, which leaves room for files that exist but are outside the plug-in.
    QString folder() const { return dir.path() + "/plugin/"; }
    QString put(const QString &Name, const QByteArray &Bytes)
    {
        return testing_support::writeFile(folder() + Name, Bytes);
    }
    QString run(const QString &Text) { return PrecompileScript(Text, folder(), kBuild); }
    // The message of the error Text raises, empty when it raises none.
    QString failure(const QString &Text)
    {
        // Other exception types pass through and fail the test. An empty result means no error was
        // raised, so callers look for text that is not empty.
        try {
            run(Text);
        } catch (const EPrecompileError &e) {
            return e.Message();
        }
        return QString();
    }

    // googletest builds a new fixture object for each test, so no test sees the files of another.
    QTemporaryDir dir;
};

} // namespace

TEST_F(Precompile, BuildGuardsKeepOrBlankTheirBlock)
{
    // The outcomes follow from a build of 300: 300 <= 300 keeps its block and 300 < 300 blanks it.
    // Changing kBuild means changing the numbers here too.
    const struct {
        const char *What;
        const char *Guard;
        bool Kept;
    } cases[] = {
        {"at least build 1", "/*$IF build >= 1*/", true},
        {"above this build", "/*$IF build > 9999*/", false},
        {"this build exactly", "/*$IF build = 300*/", true},
        {"not this build", "/*$IF build != 300*/", false},
        {"not this build, other sign", "/*$IF build <> 300*/", false},
        {"below", "/*$IF build < 300*/", false},
        {"at most", "/*$IF build <= 300*/", true},
        {"name in capitals", "/*$IF BUILD > 299*/", true},
        {"blanks and tabs between tokens", "/*$IF \t build  \t>=   \t300  */", true},
        {"a name other than build keeps the block whatever follows", "/*$IF version ?? nonsense*/",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString guard = QString::fromUtf8(c.Guard);
        const QString block = guard + "\nvar inside = 1;\n/*$IFEND*/";
        const QString text = "var before = 0;\n" + block + "\nvar after = 2;\n";
        const QString out = run(text);
        if (c.Kept) {
            EXPECT_EQ(out, text);
        } else {
            // Every character of the block, line breaks too, becomes a blank.
            EXPECT_EQ(out, "var before = 0;\n" + QString(block.toUtf8().size(), ' ') +
                               "\nvar after = 2;\n");
        }
    }
}

TEST_F(Precompile, BlankingCountsBytesAndNestsWithinAKeptBlock)
{
    // "é" is two bytes in UTF-8: the blanked range is as long as the bytes.
    const QString text = "/*$IF build > 1*/a/*$IF build > 9999*/é/*$IFEND*/b/*$IFEND*/c";
    // The inner block has 20 bytes of guard, 2 for the "é" and 10 for the IFEND, which gives 32
    // blanks although it is only 31 characters long.
    EXPECT_EQ(run(text), "/*$IF build > 1*/a" + QString(32, ' ') + "b/*$IFEND*/c");
    // A false outer block takes a true inner one with it.
    EXPECT_EQ(run("/*$IF build < 1*/x/*$IF build > 1*/y/*$IFEND*/z/*$IFEND*/!"),
              QString(57, ' ') + "!");
}

TEST_F(Precompile, DirectiveErrorsTellWhatWasWrong)
{
    // A number has to be plain digits, so -1 is refused just as x is. The directive word is
    // matched with its case, so $if is unknown, while the name build may be in capitals.
    const struct {
        const char *Text;
        const char *Message;
    } cases[] = {
        {"/*$IF build >= x*/ /*$IFEND*/", "Invalid reference number for /*$IF build >= x*/"},
        {"/*$IF build >= -1*/ /*$IFEND*/", "Invalid reference number for /*$IF build >= -1*/"},
        {"/*$IF build => 5*/ /*$IFEND*/", "Invalid comparison sign =>"},
        {"/*$if build > 5*/ /*$IFEND*/", "Unknown compiler directive /*$if build > 5*/"},
        {"/*$DEFINE X*/", "Unknown compiler directive /*$DEFINE X*/"},
        {"/*$*/", "Unknown compiler directive /*$*/"},
        {"/*$IFEND*/", "Unexpected /*$IFEND*/"},
        {"/*$IF build > 1*/ /*$IFEND*/ /*$IFEND*/", "Unexpected /*$IFEND*/"},
        {"/*$IF build > 1*/ no end", "Missing IFEND compiler directive"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(failure(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Message));
    }
    // Comments that are no directives stay as they are.
    EXPECT_EQ(run("/* $IF */ /**/ // /*$"), "/* $IF */ /**/ // /*$");
}

TEST_F(Precompile, IncludesArePastedAfterTheirDirectiveAndMayNest)
{
    put("a.js", "var a = 1;");
    // The nested name lib/c.js starts from the plug-in folder, not from lib, where b.js itself
    // lies.
    put("lib/b.js", "/*$IF build > 9999*/var old = 1;/*$IFEND*//*$INCLUDE lib/c.js*/\nvar b;\n");
    put("lib/c.js", "var c;");
    const QString out = run("/*$INCLUDE a.js*/\n/*$INCLUDE  lib/b.js */\nmain();\n");
    // Pasted text gets CR LF line ends and closes with one: a.js and c.js have none and gain it,
    // b.js ends in a line break and gains no second. The line feeds of the outer script stay as
    // they are. The 42 blanks are the guarded block in b.js: 20 + 12 + 10.
    EXPECT_EQ(out, "/*$INCLUDE a.js*/var a = 1;\r\n\n"
                   "/*$INCLUDE  lib/b.js */" +
                       QString(42, ' ') +
                       "/*$INCLUDE lib/c.js*/var c;\r\n\r\nvar b;\r\n\nmain();\n");
    // An include inside a removed block is not pasted.
    EXPECT_EQ(run("/*$IF build > 9999*//*$INCLUDE a.js*//*$IFEND*/"), QString(47, ' '));
}

TEST_F(Precompile, IncludedFilesAreDecodedByTheirByteOrderMark)
{
    put("utf8.js", "\xEF\xBB\xBFvar s = '\xC3\xA9';");
    // The sizes are given because the text holds NUL bytes, at which a plain C string would end.
    put("utf16.js", QByteArray("\xFF\xFE", 2) + QByteArray("v\0a\0r\0 \0\xE9\0", 10));
    put("ansi.js", "var s = '\xE9';");
    for (const char *name : {"utf8.js", "utf16.js", "ansi.js"}) {
        SCOPED_TRACE(name);
        const QString out = run(QString("/*$INCLUDE %1*/").arg(name));
        EXPECT_TRUE(out.contains(QChar(0xE9))) << out.toStdString();
    }
}

TEST_F(Precompile, IncludesStayInsideThePluginFolder)
{
    put("inside.js", "var ok;");
    testing_support::writeFile(dir.path() + "/secret.js", "var secret;");
    ASSERT_TRUE(QFile::link(dir.path() + "/secret.js", folder() + "link.js"));
    // The folder sub has to exist, or sub/../../secret.js would not lead to the real file and
    // could fail for the wrong reason.
    ASSERT_TRUE(QDir().mkpath(folder() + "sub"));
    for (const QString &name :
         {QString("../secret.js"), QString("sub/../../secret.js"), QString("..\\secret.js"),
          dir.path() + "/secret.js", QString("C:/secret.js"), QString("link.js")}) {
        SCOPED_TRACE(name.toStdString());
        const QString message = failure("/*$INCLUDE " + name + "*/");
        EXPECT_TRUE(message.contains("outside the plug-in folder")) << message.toStdString();
    }
    // This name ends up inside the folder and is still refused for its ".." step, while a leading
    // "./" is accepted.
    EXPECT_TRUE(failure("/*$INCLUDE sub/../inside.js*/").contains("outside"));
    EXPECT_EQ(run("/*$INCLUDE ./inside.js*/"), "/*$INCLUDE ./inside.js*/var ok;\r\n");

    // A name with a NUL cannot be resolved, but the file system would open
    // it cut at the NUL: here a link to a file outside. Control characters
    // have no place in a file name either.
    for (const QString &name :
         {QString("link.js") + QChar(0) + "x.js", QString("inside.js") + QChar(0),
          QString("in\x01side.js"), QString("inside.js\x7f")}) {
        // The trace shows the name in hex, since a NUL or control character would not be readable
        // in it.
        SCOPED_TRACE(name.toUtf8().toHex().toStdString());
        const QString message = failure("/*$INCLUDE " + name + "*/");
        EXPECT_TRUE(message.contains("control character")) << message.toStdString();
    }
}

TEST_F(Precompile, MissingAndCircularIncludesFail)
{
    EXPECT_TRUE(failure("/*$INCLUDE none.js*/").startsWith("Cannot open file"));
    put("self.js", "/*$INCLUDE self.js*/");
    // A circle is stopped by the limit on nesting depth, whether a file includes itself or two
    // files include each other.
    EXPECT_TRUE(failure("/*$INCLUDE self.js*/").contains("nested more than"));
    put("ping.js", "/*$INCLUDE pong.js*/");
    put("pong.js", "/*$INCLUDE ping.js*/");
    EXPECT_TRUE(failure("/*$INCLUDE ping.js*/").contains("nested more than"));
    // A directive error inside an included file reaches the caller.
    put("bad.js", "/*$IFEND*/");
    EXPECT_EQ(failure("/*$INCLUDE bad.js*/"), "Unexpected /*$IFEND*/");
}
