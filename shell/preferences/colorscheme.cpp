/*
 * Takes value copies of the highlighters' styles, so they can be edited apart from the running
 * editors, and moves them to and from scheme files. CopyHighlighter makes a copy and
 * CopyBackHighlighter returns its colours by index, so the order of the styles must not change in
 * between. SaveColorScheme and LoadColorScheme share one layout: a General section with the
 * swatches listed by SwatchFields, then one section per token style, named by sectionOf. Loading
 * fills gaps from other languages through chooseSection and hands over its result only when the
 * whole file has been read.
 */
#include "shell/preferences/colorscheme.h"

#include "editor/EasyParser.h"
#include "editor/EasyParserStyles.h"
#include "foundation/datafiles.h"
#include "foundation/services.h"
#include "shell/datamodule/dmMain.h"

#include <QFileInfo>

namespace shell {

// The first match wins and case is ignored; -1 when no style has the name.
int THighlighterCopy::StyleIndex(const QString &StyleName) const
{
    for (int i = 0; i < Styles.size(); ++i)
        if (Styles[i].Name.compare(StyleName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pointer reaches into Styles, so it holds only until that list is changed or the copy goes
// away; null when the name is unknown.
TStyleCopy *THighlighterCopy::Style(const QString &StyleName)
{
    const int i = StyleIndex(StyleName);
    return i < 0 ? nullptr : &Styles[i];
}

bool THighlighterCopy::IsHtmlFamily() const
{
    // Goes by the token list, not by the language's name: one token called thtmlstyle, in any
    // letter case, is enough.
    return Tokens.contains(QStringLiteral("thtmlstyle"), Qt::CaseInsensitive);
}

THighlighterCopy CopyHighlighter(editor::TEasyEditorParser &Parser)
{
    THighlighterCopy c;
    c.ComponentName = Parser.objectName();
    // Two names are kept: Name starts the section names in scheme files, ComponentName finds the
    // highlighter again when the copy is applied.
    c.Name = ParserLanguageName(c.ComponentName);
    c.Tag = Parser.property("Tag").toInt();
    c.Rules = Parser.Rules();
    c.Tokens = Parser.Tokens();
    const editor::TEasyParserStyles &styles = Parser.Styles();
    for (int i = 0; i < styles.Count(); ++i) {
        const editor::TEasyParserStyle *s = styles.Items(i);
        c.Styles << TStyleCopy{s->Name(), s->Description(), s->Color(), s->FontColor(),
                               int(s->FontStyle())};
    }
    return c;
}

void CopyBackHighlighter(const THighlighterCopy &Copy, editor::TEasyEditorParser &Parser)
{
    editor::TEasyParserStyles &styles = Parser.Styles();
    styles.BeginUpdate();
    // Stops at the shorter of the two lists, so a copy with fewer styles leaves the highlighter's
    // remaining ones as they are.
    for (int i = 0; i < styles.Count() && i < Copy.Styles.size(); ++i) {
        editor::TEasyParserStyle *s = styles.Items(i);
        const TStyleCopy &c = Copy.Styles[i];
        s->SetColor(c.Color);
        s->SetFontColor(c.FontColor);
        // Only the four low bits reach the highlighter: a value of 19 goes back as 3.
        s->SetFontStyle(editor::TEasyFontStyles(c.FontStyle & 0x0F));
        s->SetDescription(c.Description);
    }
    styles.EndUpdate();
}

void ApplyStyleToAllOther(QList<THighlighterCopy> &Copies, const TStyleCopy &S,
                          const QString &TokenName, bool HtmlFamily)
{
    const auto isHtmlPart = [](const QString &Description) {
        return Description.startsWith(QLatin1String("HTML"));
    };
    // The source may be one of the targets: its values are taken first.
    const TStyleCopy source = S;
    for (THighlighterCopy &h : Copies)
        for (int i = 0; i < h.TokenStyleCount(); ++i) {
            TStyleCopy &x = h.Styles[i];
            const bool sameName = x.Name == TokenName;
            const bool sameDescription = x.Description == source.Description;
            // An HTML-family source reaches a style of the same name unless the source itself is
            // described as HTML, and a style of the same description in any case. Failing both, a
            // match counts only where the target is not an HTML part: a source outside the family
            // described "HTML Tag" leaves another language's "HTML Tag" alone. Names and
            // descriptions are compared with case here, unlike in StyleIndex.
            const bool take = (HtmlFamily && sameName && !isHtmlPart(source.Description)) ||
                              (HtmlFamily && sameDescription) ||
                              ((sameName || sameDescription) && !isHtmlPart(x.Description));
            if (!take)
                continue;
            x.Color = source.Color;
            x.FontColor = source.FontColor;
            x.FontStyle = source.FontStyle;
        }
}

const QList<TSwatchField> &SwatchFields()
{
    using C = foundation::TEditorColors;
    // Built once, at the first call. The strings are the keys of the General section, so renaming
    // one loses the value stored under the old key.
    static const QList<TSwatchField> fields = {
        {"FocusedColor", &C::FocusedColor},
        {"BookmarkedColor", &C::BookmarkedColor},
        {"ErrorLineColor", &C::ErrorLineColor},
        {"BracketMatchColor", &C::BracketMatchColor},
        {"BlockMatchColor", &C::BlockMatchColor},
        {"BlockMatchErrorColor", &C::BlockMatchErrorColor},
        {"SelectedMatchColor", &C::SelectedMatchColor},
        {"MarginColor", &C::MarginColor},
        {"GutterColor", &C::GutterColor},
        {"LineNumberColor", &C::LineNumberColor},
        {"FmtMarkColor", &C::FmtMarkColor},
        {"IndentLineColor", &C::IndentLineColor},
    };
    return fields;
}

namespace {

const QString kGeneral = QStringLiteral("General");

QString sectionOf(const THighlighterCopy &H, const QString &StyleName)
{
    // For a language named CSS, the style tcsscolor gives "CSS.tcsscolor".
    return H.Name + QLatin1Char('.') + StyleName;
}

// The section a style reads: its own, else the same style of the first other
// language that has one; a colour token never coloured on its own looks
// like a number.
QString chooseSection(const foundation::TMemDataFile &File, const QList<THighlighterCopy> &Copies,
                      int Self, const QString &StyleName)
{
    const auto find = [&](const QString &Name) -> QString {
        const QString own = sectionOf(Copies[Self], Name);
        if (File.SectionExists(own))
            return own;
        // List order decides between the other languages, so reordering Copies can change what a
        // scheme gives to a style it has no section for.
        for (int j = 0; j < Copies.size(); ++j)
            if (j != Self && File.SectionExists(sectionOf(Copies[j], Name)))
                return sectionOf(Copies[j], Name);
        return QString();
    };
    QString section = find(StyleName);
    // Tried only after the colour token's own name was found in no language at all.
    if (section.isEmpty() && StyleName.compare(QLatin1String("tcsscolor"), Qt::CaseInsensitive) == 0)
        section = find(QStringLiteral("tcssinteger"));
    return section;
}

} // namespace

bool SaveColorScheme(const QString &FileName, const foundation::TEditorColors &Swatches,
                     const QList<THighlighterCopy> &Copies, QString *Error)
{
    try {
        foundation::TMemDataFile file(FileName, foundation::DataFileEncoding::Utf8NoBom);
        // Saving over an older scheme keeps nothing of it.
        file.Clear();
        for (const TSwatchField &f : SwatchFields())
            file.WriteInteger(kGeneral, QString::fromLatin1(f.Name), Swatches.*(f.Field));
        for (const THighlighterCopy &h : Copies)
            for (int i = 0; i < h.TokenStyleCount(); ++i) {
                const TStyleCopy &s = h.Styles[i];
                const QString section = sectionOf(h, s.Name);
                file.WriteInteger(section, QStringLiteral("Text"), s.FontColor);
                file.WriteInteger(section, QStringLiteral("Background"), s.Color);
                // The masked bit converts to a bool, so a set flag is stored as true whatever its
                // position.
                file.WriteBool(section, QStringLiteral("Bold"), s.FontStyle & foundation::kFontBold);
                file.WriteBool(section, QStringLiteral("Italic"),
                               s.FontStyle & foundation::kFontItalic);
                file.WriteBool(section, QStringLiteral("Underline"),
                               s.FontStyle & foundation::kFontUnderline);
                file.WriteBool(section, QStringLiteral("Strike"),
                               s.FontStyle & foundation::kFontStrikeOut);
            }
        file.UpdateFile();
    } catch (const std::exception &e) {
        // Error may be null; the caller then learns only that the save failed.
        if (Error)
            *Error = QString::fromStdString(e.what());
        return false;
    }
    return true;
}

bool LoadColorScheme(const QString &FileName, foundation::TEditorColors &Swatches,
                     QList<THighlighterCopy> &Copies, QString *Error)
{
    // Wherever this is called, Swatches and Copies have not been assigned yet, so returning its
    // false is enough to leave them alone.
    const auto fail = [&](const QString &Why) {
        if (Error)
            *Error = Why;
        return false;
    };
    const QFileInfo info(FileName);
    if (!info.isFile())
        return fail(QStringLiteral("the file does not exist"));
    if (!info.isReadable())
        return fail(QStringLiteral("the file cannot be read"));
    try {
        const foundation::TMemDataFile file(FileName);
        QStringList sections;
        file.ReadSections(sections);
        bool anyStyle = false;
        for (const THighlighterCopy &h : std::as_const(Copies))
            for (const QString &s : std::as_const(sections))
                anyStyle = anyStyle || s.startsWith(h.Name + QLatin1Char('.'), Qt::CaseInsensitive);
        // Whatever else the file is, it is not a scheme: taking it would
        // paint every token black on white.
        if (!file.SectionExists(kGeneral) && !anyStyle)
            return fail(QStringLiteral("it holds no colour scheme"));

        // Starts from the present colours, which are also the defaults below: a key absent from
        // the file leaves its swatch unchanged.
        foundation::TEditorColors swatches = Swatches;
        for (const TSwatchField &f : SwatchFields())
            swatches.*(f.Field) =
                file.ReadInteger(kGeneral, QString::fromLatin1(f.Name), Swatches.*(f.Field));
        // Has to follow the loop: without a key of its own the indent line takes the FmtMarkColor
        // just read, not its present colour.
        if (!file.ValueExists(kGeneral, QStringLiteral("IndentLineColor")))
            swatches.IndentLineColor = swatches.FmtMarkColor;

        QList<THighlighterCopy> copies = Copies;
        for (int i = 0; i < copies.size(); ++i)
            for (int k = 0; k < copies[i].TokenStyleCount(); ++k) {
                TStyleCopy &s = copies[i].Styles[k];
                const QString section = chooseSection(file, Copies, i, s.Name);
                // Token styles do not keep their present colours as the swatches do: a missing
                // Text reads as 0, black, and a missing Background as 0xFFFFFF, white.
                s.FontColor = file.ReadInteger(section, QStringLiteral("Text"), 0);
                s.Color = file.ReadInteger(section, QStringLiteral("Background"), 0xFFFFFF);
                // Rebuilt from nothing, so a flag absent from the file is switched off.
                int style = 0;
                if (file.ReadBool(section, QStringLiteral("Bold"), false))
                    style |= foundation::kFontBold;
                if (file.ReadBool(section, QStringLiteral("Italic"), false))
                    style |= foundation::kFontItalic;
                if (file.ReadBool(section, QStringLiteral("Underline"), false))
                    style |= foundation::kFontUnderline;
                if (file.ReadBool(section, QStringLiteral("Strike"), false))
                    style |= foundation::kFontStrikeOut;
                s.FontStyle = style;
            }
        // Both results are handed over together; an exception while reading leaves the caller with
        // what it had.
        Swatches = swatches;
        Copies = copies;
    } catch (const std::exception &e) {
        return fail(QString::fromStdString(e.what()));
    }
    return true;
}

} // namespace shell
