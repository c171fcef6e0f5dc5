#pragma once

// What the code tool tests share: the program's tool scripts, replies
// collected per channel, and one tool page per suite (Chromium starts once).

#include "webtools/codetools/chromiumjsexec.h"

#include "foundation/proclib.h"

#include <QFile>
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
