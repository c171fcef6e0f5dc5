#pragma once

// Waiting on pages of the embedded browser: for a condition, for a script's
// result, for the load an action starts; and a picture for the pages to show.
// Shared by the preview tests and the preview bench.

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "testing/TestSupport.h"

#include <functional>
#include <memory>

namespace page_waits {

inline constexpr int kLoadWaitMs = 20000;

// A PNG picture of one colour.
inline QByteArray pngOf(QSize Size, QColor Colour)
{
    QImage image(Size, QImage::Format_RGB32);
    image.fill(Colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the event loop until Done holds; false when Ms ran out first (TickMs as
// testing_support::waitUntil has it).
inline bool waitUntil(const std::function<bool()> &Done, int Ms = 10000, int TickMs = 2)
{
    return testing_support::waitUntil(Done, Ms, TickMs);
}

// A script's answer, shared with the page's callback: an answer that comes after the
// wait gave up (a busy machine) lands here, not in the stack frame of a call long
// returned, where it overwrote whatever lay there by then.
struct TScriptAnswer {
    QVariant Value;
    bool Done = false;
};

// Runs Script in Page's World; the answer fills the returned record whenever it comes.
inline std::shared_ptr<TScriptAnswer> runScript(QWebEnginePage *Page, const QString &Script,
                                                quint32 World = QWebEngineScript::MainWorld)
{
    auto answer = std::make_shared<TScriptAnswer>();
    Page->runJavaScript(Script, World, [answer](const QVariant &V) {
        answer->Value = V;
        answer->Done = true;
    });
    return answer;
}

// The value of Script in the page's main world; invalid when it never answered.
inline QVariant eval(QWebEngineView *View, const QString &Script, int TickMs = 2)
{
    const std::shared_ptr<TScriptAnswer> answer = runScript(View->page(), Script);
    waitUntil([&] { return answer->Done; }, 10000, TickMs);
    return answer->Value;
}

// Runs Action and waits for the page it loads; true when that load succeeded.
inline bool loads(QWebEngineView *View, const std::function<void()> &Action, int Ms = kLoadWaitMs)
{
    bool finished = false;
    bool ok = false;
    const QMetaObject::Connection c =
        QObject::connect(View, &QWebEngineView::loadFinished, [&](bool Ok) {
            finished = true;
            ok = Ok;
        });
    Action();
    waitUntil([&] { return finished; }, Ms);
    QObject::disconnect(c);
    return finished && ok;
}

} // namespace page_waits
