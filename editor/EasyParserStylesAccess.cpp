/*
 * Adapts a highlighter to the options' interface by forwarding to the referenced parser, finding
 * styles by name and copying colours field by field, with nothing cached in between.
 */
#include "editor/EasyParserStylesAccess.h"

namespace editor {

// GetStyle and SetStyle pass these bits across without translation, so a change to either set has
// to stop the build.
static_assert(fsBold == foundation::kFontBold && fsItalic == foundation::kFontItalic &&
                  fsUnderline == foundation::kFontUnderline &&
                  fsStrikeOut == foundation::kFontStrikeOut,
              "the options store font styles with the editor's bits");

QString TEasyParserStylesAccess::ComponentName() const
{
    return FParser.objectName();
}

int TEasyParserStylesAccess::RuleCount() const
{
    return int(FParser.Rules().size());
}

QStringList TEasyParserStylesAccess::TokenNames() const
{
    return FParser.Tokens();
}

bool TEasyParserStylesAccess::GetStyle(const QString &Name,
                                       foundation::TParserStyleColors &Out) const
{
    const int index = FParser.Styles().IndexOfName(Name);
    // An unknown name leaves Out untouched.
    if (index < 0)
        return false;
    const TEasyParserStyle *style = FParser.Styles().Items(index);
    Out.Color = style->Color();
    Out.FontColor = style->FontColor();
    // The editor's font-style bits and the options' bits are the same set.
    Out.FontStyle = style->FontStyle();
    return true;
}

void TEasyParserStylesAccess::SetStyle(const QString &Name,
                                       const foundation::TParserStyleColors &Colors)
{
    const int index = FParser.Styles().IndexOfName(Name);
    // An unknown name is ignored; no style is created for it.
    if (index < 0)
        return;
    TEasyParserStyle *style = FParser.Styles().Items(index);
    style->SetColor(Colors.Color);
    style->SetFontColor(Colors.FontColor);
    // Only the low four bits are kept, so 0x13 is stored as 0x03.
    style->SetFontStyle(TEasyFontStyles(Colors.FontStyle & 0x0F));
}

} // namespace editor
