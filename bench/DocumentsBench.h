#pragma once

// The program's environment for benches of document windows: private XDG
// folders, default options, the shipped highlighters and the document
// services, set up once per program.

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace bench_support {

inline QTemporaryDir &DocumentsHome()
{
    static QTemporaryDir dir;
    static bool ready = false;
    if (!ready) {
        ready = true;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
        foundation::ResetOptions();
        foundation::ResetServices();
        foundation::InitSupportedFileTypes();
        foundation::InitAppFolders();
        editor::SetParserScriptsDir(QStringLiteral(CORVANE_SOURCE_DIR "/data/parsers"));
        documents::ResetDocumentHooks();
        documents::InstallDocumentServices();
        documents::ShellHooks().SetEditorFocus = [] {};
    }
    return dir;
}

// The document environment with the caret marks on (brackets, tokens, the
// selected word) and word folding, as the caret benches measure moves.
inline QTemporaryDir &CaretBenchHome()
{
    static bool ready = false;
    QTemporaryDir &dir = DocumentsHome();
    if (!ready) {
        ready = true;
        foundation::TSettingsOptions &o = foundation::Options.Settings;
        o.HighlightTokens = o.HighlightBrackets = o.HighlightSelectedWord = true;
        o.CodeCollapse2 = true;
    }
    return dir;
}

// A style sheet of about Bytes characters: rules with a selector list, a
// colour, a calc() value and a font shorthand.
inline QString StyleSheet(int Bytes)
{
    QString css;
    css.reserve(Bytes + 200);
    for (int i = 0; css.size() < Bytes; ++i)
        css += QStringLiteral(".card-%1 > a:hover, #item%1 {\n"
                              "  background-color: #%2;\n"
                              "  margin: 0 auto calc(1em + %3px);\n"
                              "  font: 15px/1.5 \"Open Sans\", sans-serif;\n"
                              "}\n")
                   .arg(i)
                   .arg(i % 0xFFFFFF, 6, 16, QLatin1Char('0'))
                   .arg(i % 40);
    return css;
}

// A page of about Bytes characters with a style and a script block every
// fifty cards.
inline QString Page(int Bytes)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<style>\nbody { margin: 0 }\n</style>\n</head>\n<body>\n");
    html.reserve(Bytes + 400);
    for (int i = 0; html.size() < Bytes; ++i) {
        html += QStringLiteral("<div class=\"card\" id=\"c%1\">\n"
                               "  <h2>Title %1</h2>\n"
                               "  <p>Some <b>bold</b> text with <a href=\"#s%1\">a link</a>.</p>\n"
                               "</div>\n")
                    .arg(i);
        if (i % 50 == 0)
            html += QStringLiteral("<style>\n.c%1 { color: red; padding: 2px }\n</style>\n"
                                   "<script>\nfunction f%1(a) { return a + %1; }\n</script>\n")
                        .arg(i);
    }
    return html + QStringLiteral("</body>\n</html>\n");
}

// A document window holding Text, shown, active and laid out, as a user
// opening the file would have it.
inline documents::TChildForm *OpenShownWindow(const QString &Name, const QString &Text)
{
    documents::TChildForm *f =
        documents::CreateDocumentWindow(Name, QString(), Text, false, false, nullptr);
    f->resize(1000, 800);
    f->show();
    f->FormActivate();
    QCoreApplication::processEvents();
    return f;
}

// Move N of a user's walk through a document: line by line, a jump every
// fortieth move, every fifth move a selected word (a double click).
inline void MoveCaretLikeAUser(editor::TCustomEasyEdit &E, int N, int &Y)
{
    const int lines = E.Lines()->Count();
    Y = N % 40 == 0 ? (Y + 7919) % lines : (Y + 1) % lines;
    const int x = (N * 3) % 24;
    if (N % 5 == 0) {
        E.SetCurrentPosition(QPoint(x + 4, Y));
        E.SetSelection(editor::TRect{x, Y, x + 4, Y}, editor::TEasySelType::slStream);
    } else {
        E.SetSelection(editor::TRect{}, editor::TEasySelType::slNone);
        E.SetCurrentPosition(QPoint(x, Y));
    }
}

// The 99th percentile of a set of times (sorts them).
inline double P99(std::vector<double> &Times)
{
    std::sort(Times.begin(), Times.end());
    return Times[std::min(Times.size() - 1, size_t(double(Times.size()) * 0.99))];
}

// One bench iteration per caret move of a user's walk from line Y, each
// followed by Refresh (what the caret features do after a move). Reports the
// whole move's p99, p50 and worst time, and Refresh's own share as
// <Share>_p99_ms and <Share>_p50_ms.
template <typename TState, typename TRefresh>
void TimeCaretWalk(TState &State, editor::TCustomEasyEdit &E, int Y, const char *Share,
                   TRefresh &&Refresh)
{
    std::vector<double> ms, refresh;
    int n = 0;
    for (auto _ : State) {
        ++n;
        QElapsedTimer t;
        t.start();
        MoveCaretLikeAUser(E, n, Y);
        const qint64 moved = t.nsecsElapsed();
        Refresh();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        refresh.push_back(double(t.nsecsElapsed() - moved) / 1e6);
    }
    State.counters["p99_ms"] = P99(ms);
    State.counters["p50_ms"] = ms[ms.size() / 2];
    State.counters["max_ms"] = ms.back();
    State.counters[std::string(Share) + "_p99_ms"] = P99(refresh);
    State.counters[std::string(Share) + "_p50_ms"] = refresh[refresh.size() / 2];
}

} // namespace bench_support
