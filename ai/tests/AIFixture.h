#pragma once

// The AI tests run against the service fixture over HTTPS on 127.0.0.1. Its
// authority is trusted for the test only; the program's options point both
// services at it; waits between polls are scaled down so that 190 polls
// take about a second. Per-user folders are private, so the secret store
// writes into the test's temporary folder.

#include "AIServiceFixture.h"

#include "ai/service/aiconfig.h"
#include "ai/service/mz_ai.h"
#include "foundation/constants.h"
#include "foundation/global.h"
#include "foundation/prompts.h"
#include "testing/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace aitest {

// A service that keeps dropping the connection: the network layer tries a
// request again on a fresh connection when one closed before any answer.
inline QList<aifixture::TStep> drops()
{
    return QList<aifixture::TStep>(4, aifixture::TStep::Of(aifixture::TStep::TKind::Drop));
}

// Runs the event loop until Done holds or TimeoutMs passed.
inline bool waitFor(const std::function<bool()> &Done, int TimeoutMs = 20000)
{
    return testing_support::waitUntil(Done, TimeoutMs);
}

// The body of a good "ai-prompt" answer: Response as the reply and the last
// message of a short history, with tool calls when given.
inline QByteArray ServiceAnswer(const QString &Response,
                                const nlohmann::ordered_json &ToolUse = nullptr)
{
    using json = nlohmann::ordered_json;
    json history = json::array();
    history.push_back({{"role", "system"}, {"content", "S"}});
    history.push_back({{"role", "user"}, {"content", "Q"}});
    history.push_back({{"role", "assistant"}, {"content", Response.toStdString()}});
    json o = {{"response", Response.toStdString()}, {"history", history}, {"remaining_credits", 9}};
    if (!ToolUse.is_null())
        o["tool_use"] = ToolUse.dump();
    return QByteArray::fromStdString(o.dump());
}

// One tool call of an answer, as the service writes it.
inline nlohmann::ordered_json ToolCall(const char *Id, const char *Name,
                                       const nlohmann::ordered_json &Args)
{
    return {{"id", Id},
            {"type", "function"},
            {"function", {{"name", Name}, {"arguments", Args.dump()}}}};
}

struct TShownMessage {
    QString Text;
    foundation::MessageKind Kind;
};

class AIServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        testing_support::usePrivateUserFolders(env, folder.path());
        savedOptions = foundation::Options;
        foundation::ResetInstallationIdent();
        QString error;
        ASSERT_TRUE(service.Start(true, 0, QString(), &error))
            << "the AI service fixture did not start: " << error.toStdString();
        ai::SetExtraTrustedCertificates(service.CaCertificates());
        foundation::Options.Settings.AIServiceURL = service.BaseUrl();
        foundation::Options.Settings.AccountServiceURL = service.BaseUrl();
        foundation::Options.Tools.AccountToken.clear();
        ai::TAITimings &t = ai::Timings();
        t = ai::TAITimings{};
        t.WaitScale = 0.001;
        prompts = std::make_unique<foundation::ScopedPromptHandlers>(
            [this](const QString &Text, foundation::MessageKind Kind, const QString &) {
                messages.push_back({Text, Kind});
            });
    }

    void TearDown() override
    {
        EXPECT_TRUE(ai::TServiceThread::StopAll(10000)) << "a request thread did not end";
        // Queued completions and deferred deletes of the threads.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
        service.Stop();
        ai::SetExtraTrustedCertificates({});
        ai::Timings() = ai::TAITimings{};
        foundation::Options = savedOptions;
        foundation::ResetInstallationIdent();
    }

    // Runs one request to the end and returns its outcome (nullopt when no
    // outcome arrived within the time).
    std::optional<ai::THttpRequestResult>
    run(const QString &Operation, const QByteArray &Body,
        ai::TAIServerPartialResultCallback PartialResponse = {},
        ai::TAIServerPartialResultCallback PartialThought = {},
        const std::function<void(ai::THttpGetThread *)> &WhileRunning = {})
    {
        auto result = std::make_shared<std::optional<ai::THttpRequestResult>>();
        ai::THttpGetThread *thread = ai::StartAIRequest(
            Operation, Body, [result](const ai::THttpRequestResult &R) { *result = R; },
            std::move(PartialResponse), std::move(PartialThought));
        if (WhileRunning)
            WhileRunning(thread);
        waitFor([&] { return result->has_value(); });
        return *result;
    }

    QTemporaryDir folder;
    testing_support::ScopedEnvironment env;
    foundation::TProgramOptions savedOptions;
    aifixture::TAIServiceFixture service;
    std::unique_ptr<foundation::ScopedPromptHandlers> prompts;
    QList<TShownMessage> messages;
};

} // namespace aitest
