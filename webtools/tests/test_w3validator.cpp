// The W3C validator upload against a local server that stands in for the
// service: the multipart form the service reads, the answer page naming the
// user's document, and retries when the service cannot be reached.

#include "webtools/validators/frmW3Validator.h"

#include "foundation/prompts.h"
#include "testing/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace webtools;

namespace {

// One local server plays both services and the fixture keeps what it last received. A test sets
// kind before it runs the window, because answer() picks the uploaded file's name by it. The
// window is run through run(), which records the opened files, while prompts land in messages.
class W3Validation : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.route("/nu/", [this](const QHttpServerRequest &Request) { return answer(Request); });
        server.route("/css-validator/validator",
                     [this](const QHttpServerRequest &Request) { return answer(Request); });
        // No port is given, so the system picks a free one and parallel test runs do not collide.
        // A result of 0 means that listening failed.
        port = server.listen(QHostAddress::LocalHost);
        ASSERT_NE(port, 0);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        SetW3ValidatorAddress(TW3ValidatorType::w3HTML, base + QStringLiteral("/nu/"));
        SetW3ValidatorAddress(TW3ValidatorType::w3CSS,
                              base + QStringLiteral("/css-validator/validator"));
    }
    void TearDown() override
    {
        // The addresses live outside the fixture, so this server's port must not stay in them once
        // the test is over.
        SetW3ValidatorAddress(TW3ValidatorType::w3HTML, QString());
        SetW3ValidatorAddress(TW3ValidatorType::w3CSS, QString());
    }
    // Keeps the form for the test to inspect and returns a page that links to the upload under a
    // made-up server path. Rewriting has to replace that path together with the file name.
    QHttpServerResponse answer(const QHttpServerRequest &Request)
    {
        contentType = Request.value("Content-Type");
        body = Request.body();
        return QHttpServerResponse(
            "text/html",
            "<html><head><title>r</title></head><body>"
            "<a href=\"file:///upload/here/" +
                QByteArray(kind == TW3ValidatorType::w3CSS ? "w3test.css" : "w3test.htm") +
                "\">the file</a></body></html>");
    }
    // Runs the window as the command does and waits until it closed.
    bool run(TfmW3Validator &Dialog)
    {
        // Takes the place of opening the answer in a browser: the file is recorded, and the
        // returned flag tells the window whether a program took it.
        Dialog.OpenAnswer = [this](const QString &File) {
            opened << File;
            return browser;
        };
        Dialog.show();
        // The server lives in this same thread, so the wait has to keep the event loop turning or
        // the upload would never be answered. After 30 seconds run() gives up and returns false.
        return QTest::qWaitFor([&] { return !Dialog.isVisible(); }, 30000);
    }
    QHttpServer server;
    quint16 port = 0;
    TW3ValidatorType kind = TW3ValidatorType::w3HTML;
    bool browser = true; // whether a program opens the answer page
    QByteArray contentType, body;
    QStringList opened;
    QStringList messages;
    // Collects message texts instead of showing boxes that would block the test. It is declared
    // after messages, so the handler is removed before the list it writes to is destroyed.
    foundation::ScopedPromptHandlers prompts{[this](const QString &Text, foundation::MessageKind,
                                                    const QString &) { messages << Text; }};
};

} // namespace

TEST_F(W3Validation, TheDocumentGoesUpAsAFormAndTheAnswerNamesIt)
{
    QTemporaryDir dir;
    // The blank in the name is deliberate: the link in the answer page is expected to hold the
    // path exactly as it is, not percent-encoded.
    const QString doc = dir.filePath(QStringLiteral("site page.css"));
    testing_support::writeFile(doc, "a{}");
    // The html text holds an accented letter, which must arrive as the two UTF-8 bytes C3 A9. The
    // css form carries two more fields, submit and usermedium, and both must come before the file.
    const struct {
        const char *Name;
        TW3ValidatorType Kind;
        const char *Text;
        QList<QByteArray> Parts; // in order
        const char *Base;
    } cases[] = {
        {"html",
         TW3ValidatorType::w3HTML,
         "<p>caf\u00e9</p>",
         {"name=\"file\"; filename=\"w3test.htm\"", "Content-Type: text/html",
          "<p>caf\xc3\xa9</p>"},
         "/nu/"},
        {"css",
         TW3ValidatorType::w3CSS,
         "a { color: red }",
         {"name=\"submit\"", "Check", "name=\"usermedium\"", "all",
          "name=\"file\"; filename=\"w3test.css\"", "Content-Type: text/css", "a { color: red }"},
         "/css-validator/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        kind = c.Kind;
        // The fixture lives through both cases, so without this the second one would also see the
        // first one's file.
        opened.clear();
        TfmW3Validator dialog(nullptr, c.Kind, QString::fromUtf8(c.Text), doc);
        ASSERT_TRUE(run(dialog));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(contentType.startsWith("multipart/form-data; boundary="))
            << contentType.toStdString();
        // Each search starts where the previous part ended. A part that is present but out of
        // order is therefore not found, and the test fails.
        qsizetype at = 0;
        for (const QByteArray &part : c.Parts) {
            const qsizetype found = body.indexOf(part, at);
            ASSERT_GE(found, 0) << part.toStdString() << "\n" << body.toStdString();
            at = found + part.size();
        }
        // The page is read after the window has closed but while the dialog object still exists,
        // as its TempFile holds the path.
        ASSERT_EQ(opened, QStringList{dialog.TempFile});
        QFile page(dialog.TempFile);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        // The base is the service address up to its last slash: "/css-validator/validator" gives
        // "/css-validator/", while "/nu/" stays whole. With it, relative links in the locally
        // saved page still lead to the service.
        EXPECT_TRUE(text.contains(QStringLiteral("<head><base href=\"http://127.0.0.1:%1%2\">")
                                      .arg(port)
                                      .arg(QLatin1String(c.Base))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("href=\"file://") + doc + u'"'))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("w3test")));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(W3Validation, AnAnswerNoProgramOpensIsSaidAndKept)
{
    // The upload itself succeeds here; only the opening of the answer is refused.
    browser = false;
    TfmW3Validator dialog(nullptr, TW3ValidatorType::w3HTML, QStringLiteral("<p>x</p>"), QString());
    ASSERT_TRUE(run(dialog));
    ASSERT_EQ(opened, QStringList{dialog.TempFile});
    // Exactly one message is expected, and it must name the file so that the user can find it.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("could not be shown")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(dialog.TempFile)) << messages[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(dialog.TempFile)) << "the answer stays for the user to open";
}

TEST_F(W3Validation, AnUnreachableServiceIsTriedThreeTimes)
{
    testing_support::RefusingPort closed;
    const quint16 dead = closed.port();
    ASSERT_NE(dead, 0);
    // Replaces the address from SetUp, so the upload goes to a port that refuses connections and
    // not to the running server.
    SetW3ValidatorAddress(TW3ValidatorType::w3HTML,
                          QStringLiteral("http://127.0.0.1:%1/nu/").arg(dead));
    TfmW3Validator dialog(nullptr, TW3ValidatorType::w3HTML, QStringLiteral("<p>x</p>"), QString());
    ASSERT_TRUE(run(dialog));
    // Each failed attempt is reported once, so three tries give three messages. No answer came, so
    // no file may be named or opened.
    EXPECT_EQ(dialog.Retries, 3);
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(messages.value(0), QStringLiteral("The remote web site could not be reached."));
    EXPECT_TRUE(dialog.TempFile.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(W3Validation, TheUploadGoesThroughTheSystemsProxy)
{
    // The local server stands in for the proxy: it receives the request for
    // a host that does not exist and answers it.
    const QByteArray saved = qgetenv("http_proxy");
    // The variable is set before the window exists, so it is in place whenever the upload looks
    // for a proxy.
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1/").arg(port).toLatin1());
    // Names under ".invalid" never resolve, so an answer can only have come through the proxy. The
    // path stays "/nu/" because the local server picks its route by it.
    SetW3ValidatorAddress(TW3ValidatorType::w3HTML, QStringLiteral("http://validator.invalid/nu/"));
    TfmW3Validator dialog(nullptr, TW3ValidatorType::w3HTML, QStringLiteral("<p>x</p>"), QString());
    const bool closed = run(dialog);
    // The environment is put back before the first ASSERT, which would leave the function on
    // failure and pass the proxy on to later tests. A null value means the variable was not set at
    // all, which differs from set but empty.
    if (saved.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved);
    ASSERT_TRUE(closed);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(body.contains("<p>x</p>"));
}

// Needs no server or window, since the rewriting depends only on the arguments passed in.
TEST(W3Answer, RewritingTheAnswerPage)
{
    const auto kind = TW3ValidatorType::w3HTML;
    // An untitled document: the references to the upload become "file://".
    EXPECT_EQ(RewriteW3Answer(QStringLiteral("<b>file:///x/y/w3test.htm</b>"),
                              QStringLiteral("w3test.htm"), QString(), kind),
              QStringLiteral("<b>file://</b>"));
    // Upper-case HEAD gets no base element; a name before "file://" changes nothing.
    const QString odd = QStringLiteral("<HEAD></HEAD>w3test.htm file:///a");
    EXPECT_EQ(RewriteW3Answer(odd, QStringLiteral("w3test.htm"), QString(), kind), odd);
}
