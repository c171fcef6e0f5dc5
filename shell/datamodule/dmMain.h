#pragma once

// The main data module: the syntax highlighters every editor shares, one
// per language, loaded when a document of that language first needs one.

#include "editor/EasyParserStyles.h"

#include <QObject>

#include <memory>

namespace shell {

class TDataMain : public QObject {
    Q_OBJECT
public:
    TDataMain();
    ~TDataMain() override;

    static TDataMain *Create();
    static void Free();
    static TDataMain *Instance();

    editor::TEasyEditorParser *HTMLParser;
    editor::TEasyEditorParser *SVGParser;
    editor::TEasyEditorParser *PHPParser;
    editor::TEasyEditorParser *CSSParser;
    editor::TEasyEditorParser *LessParser;
    editor::TEasyEditorParser *SassParser;
    editor::TEasyEditorParser *JSParser;
    editor::TEasyEditorParser *XMLParser;
    editor::TEasyEditorParser *TxtParser;
    editor::TEasyEditorParser *MarkdownParser;
    QList<editor::TEasyEditorParser *> Parsers() const;

    // Loads the highlighter's rule script unless it is loaded already.
    bool InitParserScript(editor::TEasyEditorParser &TheParser);
    // The shared highlighter of a document type (Text for any other type).
    editor::TEasyEditorParser *ParserForDocType(int DocType) const;
};

} // namespace shell
