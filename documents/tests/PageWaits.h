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

// The value of Script in the page's main world; invalid when it never answered.
inline QVariant eval(QWebEngineView *View, const QString &Script, int TickMs = 2)
{
    QVariant result;
    bool done = false;
    View->page()->runJavaScript(Script, QWebEngineScript::MainWorld, [&](const QVariant &V) {
        result = V;
        done = true;
    });
    waitUntil([&] { return done; }, 10000, TickMs);
    return result;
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
