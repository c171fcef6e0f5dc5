// Writers that run again and again on their own report a failure once, and
// again only after a success in between; a worker's report reaches the user
// on the main thread without the worker waiting for it.

#include "foundation/prompts.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace foundation;

TEST(WriteFailures, ToldOncePerFailureAndOnTheMainThread)
{
    QStringList messages;
    QList<QThread *> threads;
    ScopedPromptHandlers prompts([&](const QString &Text, MessageKind Kind, const QString &) {
        EXPECT_EQ(Kind, MessageKind::Warning);
        messages << Text;
        threads << QThread::currentThread();
    });
    WriteSucceeded("test writer");
    EXPECT_TRUE(ReportWriteFailure("test writer", "first"));
    EXPECT_FALSE(ReportWriteFailure("test writer", "second"));
    EXPECT_TRUE(WriteFailing("test writer"));
    EXPECT_TRUE(ReportWriteFailure("other writer", "other"));
    WriteSucceeded("test writer");
    EXPECT_FALSE(WriteFailing("test writer"));
    EXPECT_EQ(messages, (QStringList{"first", "other"}));

    std::thread worker([] { ReportWriteFailure("test writer", "from a worker"); });
    worker.join(); // returned without anyone answering
    EXPECT_EQ(messages.size(), 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[2], "from a worker");
    EXPECT_EQ(threads[2], QCoreApplication::instance()->thread());
    WriteSucceeded("test writer");
    WriteSucceeded("other writer");
}
