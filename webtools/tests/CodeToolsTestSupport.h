#pragma once

// What the code tool tests share: the program's tool scripts, replies
// collected per channel, and one tool page per suite (Chromium starts once).

#include "webtools/codetools/chromiumjsexec.h"

#include "foundation/proclib.h"
#include "testing/TestFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace codetools_test {

constexpr int kReplyWaitMs = 60000;

inline QString realScripts()
{
    return foundation::GetExeDir() + QStringLiteral("data/scripts/");
}

inline QByteArray readAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Prettier of the pinned package run by node on Text with Parser, and with
// the settings of the configuration file Config (the program's own
// settings when none is given).
inline QString nodePrettier(const QString &Text, const QString &Parser,
                            const QString &Config = QString())
{
    const QString module = testing_support::sourceDir() + "/node_modules/prettier";
    if (!QFileInfo::exists(module + QStringLiteral("/package.json"))) {
        ADD_FAILURE() << "prettier is not installed in node_modules: run tools/setup.sh";
        return {};
    }
    QProcess node;
    node.start(QStringLiteral("node"),
               {QStringLiteral("-e"),
                QStringLiteral("const [m,parser,cfg]=process.argv.slice(1);const p=require(m);"
                               "const o=cfg?JSON.parse(require('fs').readFileSync(cfg,'utf8')):"
                               "{printWidth:80,tabWidth:2,useTabs:false,singleQuote:false,"
                               "endOfLine:'lf'};o.parser=parser;let s='';"
                               "process.stdin.setEncoding('utf8');"
                               "process.stdin.on('data',d=>s+=d);"
                               "process.stdin.on('end',()=>p.format(s,o).then("
                               "r=>process.stdout.write(r),"
                               "e=>{console.error(e.message);process.exit(2)}));"),
                module, Parser, Config});
    if (!node.waitForStarted()) {
        ADD_FAILURE() << "node does not start: run tools/setup.sh";
        return {};
    }
    node.write(Text.toUtf8());
    node.closeWriteChannel();
    node.waitForFinished(60000);
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    return QString::fromUtf8(node.readAllStandardOutput());
}

// Text as the lines a document holds: a final LF ends the last line.
inline QStringList linesOf(const QString &Text)
{
    QStringList l = Text.split(QLatin1Char('\n'));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

struct TReplies {
    std::vector<webtools::TJsReply> Items;
    webtools::TJSExecuterResponseEvent Handler()
    {
        return [this](const webtools::TJsReply &Msg, const webtools::TJsExtraPtr &) {
            Items.push_back(Msg);
        };
    }
    bool WaitFor(size_t Count, int Ms = kReplyWaitMs)
    {
        return QTest::qWaitFor([&] { return Items.size() >= Count; }, Ms);
    }
};

// One executor on the program's own scripts for a whole suite.
class CodeToolPage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        exec = new webtools::TChromiumJsExecuter(nullptr, {}, realScripts());
    }
    static void TearDownTestSuite()
    {
        delete exec;
        exec = nullptr;
    }
    static inline webtools::TChromiumJsExecuter *exec = nullptr;
};

} // namespace codetools_test
