#include "shell/datamodule/dmMain.h"

#include "editor/EasyParserScripts.h"

namespace shell {

namespace {

TDataMain *instance = nullptr;

} // namespace

TDataMain::TDataMain()
{
    setObjectName(QStringLiteral("DataMain"));
    auto make = [this](const char *Name) {
        auto *parser = new editor::TEasyEditorParser(this);
        parser->setObjectName(QString::fromLatin1(Name));
        return parser;
    };
    HTMLParser = make("HTMLParser");
    SVGParser = make("SVGParser");
    PHPParser = make("PHPParser");
    CSSParser = make("CSSParser");
    LessParser = make("LessParser");
    SassParser = make("SassParser");
    JSParser = make("JSParser");
    XMLParser = make("XMLParser");
    TxtParser = make("TxtParser");
    MarkdownParser = make("MarkdownParser");
}

TDataMain::~TDataMain() = default;

TDataMain *TDataMain::Create()
{
    if (!instance)
        instance = new TDataMain;
    return instance;
}

void TDataMain::Free()
{
    delete instance;
    instance = nullptr;
}

TDataMain *TDataMain::Instance()
{
    return instance;
}

QList<editor::TEasyEditorParser *> TDataMain::Parsers() const
{
    return {HTMLParser, CSSParser, LessParser, SassParser, JSParser,
            XMLParser,  PHPParser, TxtParser,  MarkdownParser, SVGParser};
}

bool TDataMain::InitParserScript(editor::TEasyEditorParser &TheParser)
{
    return editor::InitParserScript(TheParser);
}

editor::TEasyEditorParser *TDataMain::ParserForDocType(int DocType) const
{
    switch (DocType) {
    case 1:
        return HTMLParser;
    case 2:
        return XMLParser;
    case 3:
        return CSSParser;
    case 4:
        return JSParser;
    case 9:
        return PHPParser;
    case 19:
        return SassParser;
    case 20:
        return LessParser;
    case 22:
        return SVGParser;
    case 23:
        return MarkdownParser;
    default:
        return TxtParser;
    }
}

} // namespace shell
