// The corvane executable: wires the subsystems together and runs start-up.
// Until the application shell exists it shows each named file in an editor view,
// highlighted by its language's rule script.
#include "app/BlockFolds.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "editor/EasyParserStyles.h"
#include "foundation/myunicode.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QTabWidget>

#include <map>
#include <memory>

namespace {

// The highlighter component for a file, by extension; the shell will take this from
// its file-type table.
QString parserNameFor(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    static const std::map<QString, QString> byExt = {
        {"css", "CSSParser"},     {"html", "HTMLParser"},
        {"htm", "HTMLParser"},    {"shtml", "HTMLParser"},
        {"js", "JSParser"},       {"jsx", "JSParser"},
        {"mjs", "JSParser"},      {"ts", "JSParser"},
        {"tsx", "JSParser"},      {"json", "JSParser"},
        {"php", "PHPParser"},     {"scss", "SassParser"},
        {"sass", "SassParser"},   {"less", "LessParser"},
        {"md", "MarkdownParser"}, {"markdown", "MarkdownParser"},
        {"xml", "XMLParser"},     {"svg", "XMLParser"},
        {"txt", "TxtParser"},
    };
    auto it = byExt.find(ext);
    return it == byExt.end() ? QStringLiteral("TxtParser") : it->second;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Vendrel");
    QCoreApplication::setApplicationName("Corvane");

    QMainWindow window;
    window.setWindowTitle("Corvane");
    auto *tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);

    // One highlighter per language, shared by every editor of that language.
    std::map<QString, std::unique_ptr<editor::TEasyEditorParser>> parsers;
    auto parserFor = [&](const QString &name) {
        auto &p = parsers[name];
        if (!p) {
            p = std::make_unique<editor::TEasyEditorParser>();
            p->setObjectName(name);
            editor::InitParserScript(*p);
        }
        return p.get();
    };

    const QStringList args = app.arguments().mid(1);
    for (const QString &name : args) {
        QString text;
        const foundation::TEncoding *encoding = nullptr;
        bool detected = false;
        if (!foundation::LoadDocumentTextEx(name, text, encoding, detected))
            continue;
        auto *view = new editor::TEasyEdit(tabs);
        view->SetScrollBars(editor::TScrollStyle::ssBoth);
        view->LineNumbers().SetVisible(true);
        // The program's defaults until the shell applies the stored options: minimap on,
        // blocks may fold.
        auto o2 = view->Options2();
        o2 += editor::TEasyEditorOption2::eoMinimap;
        view->SetOptions2(o2);
        view->SetSourceOptions(view->SourceOptions() | editor::srAllowHiddenLines);
        auto co = view->CollapseOptions();
        co += editor::TEasyCollapseOption::coPaintCollapseLines;
        view->SetCollapseOptions(co);
        view->SetParser(parserFor(parserNameFor(name)));
        view->SetText(text);
        // Copies and saves keep the file's own line breaks.
        view->SetLineBreak(editor::DetectLineBreak(text, editor::TEasyLineBreak::lbLF));
        BuildBlockFolds(*view);
        tabs->addTab(view, QFileInfo(name).fileName());
    }
    window.resize(1000, 700);
    window.show();
    if (tabs->count() > 0)
        tabs->currentWidget()->setFocus();
    return app.exec();
}
