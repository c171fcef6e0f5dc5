// The editing procedures on big documents: a paste of 10,000 lines into a
// 200,000-line style sheet through the paste command (the pasted lines take
// the document's indentation on the way in), and toggling comments over
// 10,000 selected lines. The target is 50 ms for each, the view repainted.

#include "BenchSupport.h"

#include "documents/editing/editprocs.h"
#include "documents/editing/mz_editor.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace {

// Times editing commands in a shown window that holds 200,000 lines of generated text. openWindow
// sets the program up on its first call and paints the window; the loops then run a command and
// repaint, check the text with the clock paused, and bring the document back by an undo or a
// second, timed toggle. closeAll removes the window at the end, so the next benchmark starts
// without it. The paste benchmark changes program-wide options and leaves them set.
constexpr int kDocumentLines = 200000;
constexpr int kPastedLines = 10000;

QString styleSheet(int Lines, int Indent)
{
    QString text;
    text.reserve(Lines * 40);
    const QString pad(Indent, u' ');
    for (int i = 0; i < Lines; ++i) {
        switch (i % 4) {
        case 0:
            text += QStringLiteral(".block-%1 > a:hover {\n").arg(i);
            break;
        case 1:
            text += pad + QStringLiteral("margin: 0 auto 4px %1px;\n").arg(i % 97);
            break;
        case 2:
            text += pad + QStringLiteral("color: #a0b0c0;\n");
            break;
        default:
            text += QStringLiteral("}\n");
        }
    }
    return text;
}

// Each line starts with four blanks, so a "//" at column 0 can only come from the toggle under
// test.
QString script(int Lines)
{
    QString text;
    for (int i = 0; i < Lines; ++i)
        text += QStringLiteral("    total += item%1.price * rate;\n").arg(i);
    return text;
}

// The caller gets a window already sized and painted, which keeps the first paint out of the timed
// loops. The set-up runs once per process.
documents::TChildForm *openWindow(const QString &Name, const QString &Text)
{
    static bool ready = false;
    if (!ready) {
        foundation::InitSupportedFileTypes();
        editor::SetParserScriptsDir(QStringLiteral(CORVANE_SOURCE_DIR "/data/parsers"));
        foundation::AppFolders.SettingsFolder.clear();
        ready = true;
    }
    documents::TChildForm *f =
        documents::CreateDocumentWindow(Name, QString(), Text, false, false, nullptr);
    f->resize(1000, 700);
    f->show();
    f->Editor->viewport()->repaint();
    return f;
}

// The loop relies on FormClose lowering the form count. The modified flag is cleared first, so
// closing sees no unsaved changes.
void closeAll()
{
    documents::TChildFormList &m = documents::FormManager();
    while (m.GetFormCount() > 0) {
        documents::TChildForm *f = m.GetChild(m.GetFormCount() - 1);
        f->SetModified(false);
        f->FormClose();
    }
    // No event loop is running here, so deferred deletions have to be delivered by hand, or such
    // windows would live on into the next benchmark.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pastes 10,000 lines indented by three blanks into the middle of a sheet
// indented by four: every pasted line is re-indented on the way in.
void PasteIntoBigStyleSheet(benchmark::State &State)
{
    foundation::Options.Settings.ReindentOnPaste = true;
    if (qEnvironmentVariableIsSet("BENCH_PLAIN"))
        foundation::Options.Settings.HighlightBrackets = foundation::Options.Settings.HighlightTokens = false;
    foundation::Options.Settings.BlockIndent = 4;
    documents::TChildForm *f =
        openWindow(QStringLiteral("/tmp/bench_paste.css"), styleSheet(kDocumentLines, 4));
    QGuiApplication::clipboard()->setText(styleSheet(kPastedLines, 3));
    editor::TEasyEdit &e = *f->Editor;
    // The view is already where the paste goes (its lines parsed and painted).
    e.SetCurrentPosition(QPoint(0, kDocumentLines / 2));
    e.viewport()->repaint();
    for (auto _ : State) {
        // Takes no editor, so the window opened above has to be the one it picks; the line count
        // check would show a paste that went elsewhere.
        documents::PasteIntoEditor();
        // repaint() draws at once, where update() would only queue the drawing and leave it out of
        // the measured time.
        e.viewport()->repaint();
        State.PauseTiming();
        if (e.Lines()->Count() != kDocumentLines + kPastedLines)
            State.SkipWithError("the paste did not arrive");
        // One undo must take back the whole paste, or the next turn's count would be above
        // 210,000.
        e.Undo();
        e.SetCurrentPosition(QPoint(0, kDocumentLines / 2));
        e.viewport()->repaint();
        State.ResumeTiming();
    }
    closeAll();
}

// Comments 10,000 selected lines of a script out and in again.
void LineCommentTenThousandLines(benchmark::State &State)
{
    documents::TChildForm *f =
        openWindow(QStringLiteral("/tmp/bench_comment.js"), script(kDocumentLines));
    editor::TEasyEdit &e = *f->Editor;
    const int top = kDocumentLines / 2;
    e.SetCurrentPosition(QPoint(0, top + kPastedLines));
    e.viewport()->repaint();
    for (auto _ : State) {
        e.SetCurrentPosition(QPoint(0, top + kPastedLines));
        e.SetSelection(editor::TRect{0, top, 0, top + kPastedLines},
                       editor::TEasySelType::slStream);
        documents::ToggleLineComment(e, QStringLiteral("//"));
        e.viewport()->repaint();
        State.PauseTiming();
        if (!e.Lines()->GetStr(top + kPastedLines - 1).startsWith(QLatin1String("//")))
            State.SkipWithError("not commented");
        e.SetSelection(editor::TRect{0, top, 0, top + kPastedLines},
                       editor::TEasySelType::slStream);
        State.ResumeTiming();
        documents::ToggleLineComment(e, QStringLiteral("//"));
        e.viewport()->repaint();
        State.PauseTiming();
        if (e.Lines()->GetStr(top).startsWith(QLatin1String("//")))
            State.SkipWithError("not uncommented");
        State.ResumeTiming();
    }
    // The library multiplies this by the iterations: 10 turns report 20 toggles, while the time
    // shown is for one pair.
    State.counters["toggles"] = benchmark::Counter(2, benchmark::Counter::kIsIterationInvariant);
    closeAll();
}

// Puts a block comment around 10,000 selected lines of a style sheet and takes
// it off again.
void BlockCommentTenThousandLines(benchmark::State &State)
{
    documents::TChildForm *f =
        openWindow(QStringLiteral("/tmp/bench_block.css"), styleSheet(kDocumentLines, 4));
    editor::TEasyEdit &e = *f->Editor;
    const int top = kDocumentLines / 2;
    e.SetCurrentPosition(QPoint(0, top + kPastedLines));
    e.viewport()->repaint();
    for (auto _ : State) {
        e.SetCurrentPosition(QPoint(0, top + kPastedLines));
        e.SetSelection(editor::TRect{0, top, 0, top + kPastedLines},
                       editor::TEasySelType::slStream);
        documents::ToggleCssBlockComment(e, false);
        e.viewport()->repaint();
        State.PauseTiming();
        if (!e.Lines()->GetStr(top).startsWith(QLatin1String("/*")))
            State.SkipWithError("not commented");
        e.SetCurrentPosition(QPoint(3, top));
        State.ResumeTiming();
        documents::ToggleCssBlockComment(e, true);
        e.viewport()->repaint();
        State.PauseTiming();
        if (e.Lines()->GetStr(top).startsWith(QLatin1String("/*")))
            State.SkipWithError("not uncommented");
        State.ResumeTiming();
    }
    closeAll();
}

// One Enter in the middle of a 200,000-line sheet whose view is parsed and painted:
// the key, the re-parse and the repaint (target 16 ms, a frame).
void EnterInBigStyleSheet(benchmark::State &State)
{
    documents::TChildForm *f =
        openWindow(QStringLiteral("/tmp/bench_enter.css"), styleSheet(kDocumentLines, 4));
    editor::TEasyEdit &e = *f->Editor;
    const QPoint at(10, kDocumentLines / 2 + 1);
    e.SetCurrentPosition(at);
    e.viewport()->repaint();
    for (auto _ : State) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(&e, &press);
        e.viewport()->repaint();
        State.PauseTiming();
        if (e.Lines()->Count() != kDocumentLines + 1)
            State.SkipWithError("no line break");
        e.Undo();
        e.SetCurrentPosition(at);
        e.viewport()->repaint();
        State.ResumeTiming();
    }
    closeAll();
}

} // namespace

// Benchmarks run in the order they are registered, so this one comes before the paste changes the
// options.
BENCHMARK(EnterInBigStyleSheet)->Name("enter_in_middle_of_200k_css")->Unit(benchmark::kMillisecond);
BENCHMARK(PasteIntoBigStyleSheet)->Name("paste_10k_lines_into_200k_css")->Unit(benchmark::kMillisecond);
BENCHMARK(LineCommentTenThousandLines)
    ->Name("line_comment_10k_lines_out_and_in")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BlockCommentTenThousandLines)
    ->Name("block_comment_10k_lines_out_and_in")
    ->Unit(benchmark::kMillisecond);
