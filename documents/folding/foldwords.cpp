#include "documents/folding/foldwords.h"

#include "documents/window/childdoc.h"
#include "editor/EasyEditSource.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/proclib.h"
#include "foundation/services.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace documents {

namespace {

std::unique_ptr<QSet<QString>> &collapsibleTags()
{
    static std::unique_ptr<QSet<QString>> tags;
    return tags;
}

const QSet<QString> &loadCollapsibleTags()
{
    std::unique_ptr<QSet<QString>> &tags = collapsibleTags();
    if (!tags) {
        tags = std::make_unique<QSet<QString>>();
        const QString file = foundation::GetExeDir() + QStringLiteral("data/collapsibletags.ini");
        if (QFileInfo(file).isFile()) {
            foundation::TMemDataFile ini(file);
            // Keys with or without a value ("div=1", "div").
            QStringList lines;
            ini.ReadSectionValues(QStringLiteral("Collapsible"), lines);
            for (const QString &line : lines) {
                const QString tag = line.section(QLatin1Char('='), 0, 0).trimmed();
                if (!tag.isEmpty() && !tag.startsWith(QLatin1Char(';')))
                    tags->insert(tag);
            }
        }
        if (tags->isEmpty())
            for (const char *t : {"head", "body", "article", "section", "nav", "aside", "header",
                                  "footer", "div", "table", "ul", "ol"})
                tags->insert(QString::fromLatin1(t));
    }
    return *tags;
}

// One registration as AddSpecialSearchWord takes it.
struct TWordDef {
    QString Word;
    QString Token;
    int Kind = 1; // 1 opening, 2 closing, 3 both, 4 opening without an unmatched mark
    int Match = -1;
    int Dimension = 1;
    bool Html = false;
    bool Highlight = false;
    bool Fold = false;
};

// Our rule scripts give a tag start one run with its "<" ("<div", "</div"), so a
// tag is an opening and a closing word rather than one name for both.
void addTagPair(std::vector<TWordDef> &Defs, const QString &Tag, bool Highlight, bool Fold)
{
    const int id = int(Defs.size());
    Defs.push_back(
        {QLatin1Char('<') + Tag, QStringLiteral("ttag"), 1, id + 1, 1, true, Highlight, Fold});
    Defs.push_back(
        {QStringLiteral("</") + Tag, QStringLiteral("ttag"), 2, -1, 1, true, Highlight, Fold});
}

// Script brackets are symbols; style sheets (and style blocks in pages) give braces
// a token of their own and other brackets theirs. A highlighter lacking a token
// refuses its pair.
void addBracketPair(std::vector<TWordDef> &Defs, const char *Open, const char *Close,
                    bool Highlight, bool Fold, const QString &Token = QStringLiteral("tsymbol"))
{
    const int id = int(Defs.size());
    Defs.push_back({QString::fromLatin1(Close), Token, 2, -1, 2, false, Highlight, Fold});
    Defs.push_back({QString::fromLatin1(Open), Token, 1, id, 2, false, Highlight, Fold});
}

QStringList markupTags(int DocType)
{
    QString spec = foundation::Options.HTML.HTMLSpec;
    QString section = QStringLiteral("%tags");
    if (DocType == dtSVG) {
        spec = QStringLiteral("HTML 5");
        section = QStringLiteral("%svgtags");
    } else if (const auto &current = foundation::DocumentServices().GetCurrentHtmlSpec) {
        spec = current();
    }
    QString file =
        foundation::GetExeDir() + QStringLiteral("data/mldefs/") + spec + QStringLiteral(".ini");
    if (!QFileInfo(file).isFile())
        file = foundation::GetExeDir() + QStringLiteral("data/mldefs/HTML 5.ini");
    foundation::TMemDataFile defs(file);
    // The list holds bare names, one a line.
    QStringList names;
    defs.ReadSectionValues(section, names);
    QStringList tags;
    for (const QString &name : names) {
        const QString tag = name.section(QLatin1Char('='), 0, 0).trimmed();
        if (tag.isEmpty())
            continue;
        // Only elements with an end tag pair up; void ones (0) and those whose end
        // tag may be left out (3) would leave unmatched words behind.
        const QString key = QStringLiteral("%endtag");
        const QString tagSection = defs.SectionExists(tag.toUpper()) ? tag.toUpper() : tag;
        if (!defs.ValueExists(tagSection, key))
            continue;
        const int end = defs.ReadInteger(tagSection, key, 0);
        if (end == 0 || end == 3)
            continue;
        tags << tag;
    }
    return tags;
}

std::vector<TWordDef> wordsFor(int DocType)
{
    const foundation::TSettingsOptions &s = foundation::Options.Settings;
    std::vector<TWordDef> defs;
    const bool tokens = s.HighlightTokens, brackets = s.HighlightBrackets, folds = s.CodeCollapse2;
    if (!tokens && !brackets && !folds)
        return defs;
    switch (DocType) {
    case dtHTML:
    case dtCSS:
    case dtJavaScript:
    case dtPHP:
    case dtSass:
    case dtLess:
    case dtSVG:
        break;
    default:
        return defs;
    }
    if (DocType == dtHTML || DocType == dtPHP || DocType == dtSVG) {
        for (const QString &tag : markupTags(DocType)) {
            const bool collapsible = IsCollapsibleTag(tag) || tag == QLatin1String("script");
            bool highlight = tokens;
            if (!collapsible && DocType == dtSVG)
                highlight =
                    tokens && (tag == QLatin1String("svg") || tag == QLatin1String("style") ||
                               tag == QLatin1String("g") || tag == QLatin1String("defs"));
            const bool fold = folds && collapsible;
            if (highlight || fold)
                addTagPair(defs, tag, highlight, fold);
        }
    }
    // Braces fold; square and round brackets only pair up for the highlight.
    if (brackets || folds) {
        addBracketPair(defs, "{", "}", brackets, folds);
        addBracketPair(defs, "{", "}", brackets, folds, QStringLiteral("tcssbracket"));
    }
    if (brackets) {
        addBracketPair(defs, "[", "]", true, false);
        addBracketPair(defs, "[", "]", true, false, QStringLiteral("tcsssymbol"));
        addBracketPair(defs, "(", ")", true, false);
        addBracketPair(defs, "(", ")", true, false, QStringLiteral("tcsssymbol"));
    }
    if (DocType == dtPHP && (tokens || folds)) {
        const int close = int(defs.size());
        defs.push_back(
            {QStringLiteral("?>"), QStringLiteral("tdirective"), 2, -1, 1, true, tokens, folds});
        for (const char *open : {"<?", "<?php", "<?="})
            defs.push_back({QString::fromLatin1(open), QStringLiteral("tdirective"), 4, close, 1,
                            true, tokens, folds});
    }
    return defs;
}

// The registration already in the source, as the definitions would leave it.
bool sameRegistration(const editor::TCustomEasyEditSource &Source,
                      const std::vector<TWordDef> &Defs)
{
    const auto &current = Source.SpecialSearchWords();
    editor::TCustomEasyParser *parser = Source.Parser();
    if (!parser)
        return Defs.empty() && current.empty();
    size_t k = 0;
    for (const TWordDef &d : Defs) {
        const int style = parser->GetStyleByName(d.Token);
        if (style < 0)
            continue; // AddSpecialSearchWord would refuse it
        if (k >= current.size())
            return false;
        const editor::TEasySpecialWordSearchItem &w = current[k++];
        if (w.SpWName != QString::number(style) + d.Word || w.UsedInCollapse != d.Fold ||
            w.UsedInHighlighting != d.Highlight || w.IsHTMLToken != d.Html ||
            w.Dimension != d.Dimension)
            return false;
    }
    return k == current.size();
}

} // namespace

bool IsCollapsibleTag(const QString &TagName)
{
    return loadCollapsibleTags().contains(TagName);
}

void ResetCollapsibleTags()
{
    collapsibleTags().reset();
}

bool CreateSpecialWords(editor::TCustomEasyEditSource &Source, int DocType)
{
    const std::vector<TWordDef> defs = wordsFor(DocType);
    if (sameRegistration(Source, defs))
        return false;
    Source.ClearSpecialSearchWords();
    // A word's id is the number of words registered before it; a match names
    // its partner by index in the definitions, which a refused word (a style the
    // highlighter lacks) would shift. Partners share their style, so a pair is
    // registered whole or not at all.
    std::vector<int> ids(defs.size(), -1);
    for (size_t i = 0; i < defs.size(); ++i) {
        const TWordDef &d = defs[i];
        int match = 0;
        if (d.Match >= 0) {
            match = size_t(d.Match) < i
                        ? ids[size_t(d.Match)]
                        : int(Source.SpecialSearchWords().size()) + (d.Match - int(i));
            if (match < 0)
                continue;
        }
        ids[i] = Source.AddSpecialSearchWord(d.Word, d.Token, d.Kind, match, d.Dimension, d.Html,
                                             d.Highlight, d.Fold);
    }
    Source.ParserChanged();
    return true;
}

} // namespace documents
