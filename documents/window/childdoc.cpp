/*
 * Holds what a document knows without a widget: name rules, type tables and the edit source that
 * several views can share. InitDocTypeCore is the centre: it turns FName into a type code, looks
 * up that type's highlighter and token lists, and loads them into the source, calling virtual
 * hooks on the way so that a window can follow. Text leaves either whole, through TextWithBreaks,
 * or in pieces, through ReadTextSlice, which the recovery adapter uses. The modified state lives
 * in the shared source, not in the document object, so views of one text agree on it. The untitled
 * counter is shared by the whole program.
 */
#include "documents/window/childdoc.h"

#include "documents/folding/foldwords.h"
#include "documents/hooks/dochooks.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyParserStyles.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/stringsu.h"
#include "platform/ConfinedFile.h"

#include <algorithm>

namespace documents {

// ---------------------------------------------------------------------------
// Types

TDocTypeInfo DocTypeInfo(int DocType)
{
    TDocTypeInfo i;
    // Leaving StringTokens empty is not enough to keep the old list: without this flag
    // InitDocTypeCore would set the empty list over it.
    auto unchangedStrings = [&i] { i.StringsUnchanged = true; };
    switch (DocType) {
    case dtHTML:
    case dtSVG:
        i.Parser = DocType == dtHTML ? QStringLiteral("HTMLParser") : QStringLiteral("SVGParser");
        i.SpellTokens = {QStringLiteral("tnone"), QStringLiteral("tcomment")};
        i.StringTokens = {QStringLiteral("tstring"), QStringLiteral("tcssstring"),
                          QStringLiteral("tjsstring")};
        i.SpecialWords = true;
        break;
    case dtXML:
        i.Parser = QStringLiteral("XMLParser");
        i.SpellTokens = {QStringLiteral("tXMLcomment"), QStringLiteral("tnone")};
        unchangedStrings();
        break;
    // The three style languages differ in their highlighter only; comments are spell checked and
    // strings are not.
    case dtCSS:
    case dtSass:
    case dtLess:
        i.Parser = DocType == dtCSS    ? QStringLiteral("CSSParser")
                   : DocType == dtSass ? QStringLiteral("SassParser")
                                       : QStringLiteral("LessParser");
        i.SpellTokens = {QStringLiteral("tcsscomment")};
        i.StringTokens = {QStringLiteral("tcssstring")};
        break;
    case dtJavaScript:
        i.Parser = QStringLiteral("JSParser");
        i.StringTokens = {QStringLiteral("tjsstring")};
        i.SpecialWords = true;
        break;
    case dtPHP:
        i.Parser = QStringLiteral("PHPParser");
        i.SpellTokens = {QStringLiteral("tnone"),       QStringLiteral("tcomment"),
                         QStringLiteral("tphpcomment"), QStringLiteral("tphpstring"),
                         QStringLiteral("tcsscomment"), QStringLiteral("tcssstring"),
                         QStringLiteral("tjsstring"),   QStringLiteral("tjscomment")};
        i.StringTokens = {QStringLiteral("tstring"), QStringLiteral("tphpstring"),
                          QStringLiteral("tcssstring"), QStringLiteral("tjsstring")};
        i.SpecialWords = true;
        break;
    case dtMarkdown:
        i.Parser = QStringLiteral("MarkdownParser");
        i.SpellTokens = {QStringLiteral("tnone"),      QStringLiteral("theader"),
                         QStringLiteral("tbold"),      QStringLiteral("titalic"),
                         QStringLiteral("tbolitalic"), QStringLiteral("tstrikethrough")};
        unchangedStrings();
        break;
    default: // plain text, and a window whose type is not set
        i.Parser = QStringLiteral("TxtParser");
        i.SpellTokens = {QStringLiteral("tnone")};
        unchangedStrings();
        break;
    }
    return i;
}

int DocTypeForName(const QString &Name)
{
    // Tested before the extension, so a file in that folder counts as HTML whatever its name ends
    // with.
    if (Name.toLower().contains(QLatin1String("content.ie5")))
        return dtHTML;
    // The type table is filled on first use, because the lookup below reads it; an emptied table
    // is filled again here.
    if (foundation::SupportedFileTypes.isEmpty())
        foundation::InitSupportedFileTypes();
    return foundation::GetDocTypeForFile(Name);
}

bool TabsForDocType(int DocType, bool (&Visible)[4])
{
    switch (DocType) {
    case dtHTML:
    case dtCSS:
    case dtPHP:
    case dtSVG:
    case dtMarkdown:
        std::fill(std::begin(Visible), std::end(Visible), true);
        return true;
    case dtXML:
        Visible[0] = Visible[1] = true;
        Visible[2] = Visible[3] = false;
        return true;
    // Visible is not written here, so a caller must test the result before reading the array, as
    // DocTypeChanged does.
    default:
        return false;
    }
}

// Names the same six types for which TabsForDocType returns true. The two must stay in step: a
// type added only here would get a tab bar whose tabs are still those of the type before it.
bool CanUsePreviewTabs(int DocType)
{
    switch (DocType) {
    case dtHTML:
    case dtXML:
    case dtCSS:
    case dtPHP:
    case dtSVG:
    case dtMarkdown:
        return true;
    default:
        return false;
    }
}

bool PreparesPreviewAhead(int DocType)
{
    return DocType == dtHTML || DocType == dtPHP || DocType == dtSVG || DocType == dtMarkdown;
}

namespace {
// The last number handed out, 0 before the first.
int untitledCounter = 0;
}

QString NextUntitledCaption(const QString &NamePattern)
{
    // The last dot counts, so "*.min.css" gives ".css"; a pattern without a dot gives a caption
    // without an extension.
    const qsizetype dot = NamePattern.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? NamePattern.mid(dot) : QString();
    // The word follows the interface language ("Untitled" in English).
    return foundation::Document + QString::number(++untitledCounter) + ext;
}

void ResetUntitledCounter()
{
    untitledCounter = 0;
}

void ReserveUntitledNumber(int N)
{
    // Never moves backwards: with the counter at 5, reserving 3 leaves 5 and the next caption gets
    // 6, while reserving 8 makes the next one 9.
    untitledCounter = std::max(untitledCounter, N);
}

QString ShortName(const QString &Caption)
{
    return foundation::GetDisplayFileName(Caption);
}

QString PanelHint(const QString &Name, const QString &Caption)
{
    QString hint = Name.startsWith(QLatin1Char('*')) ? Caption : Name;
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        hint[bar] = QLatin1Char('/');
    return hint;
}

// The order of the tests is the rule: an unmodified text or No to All ends the matter before
// shared views count, and shared views before the choice of dialog. ModifiedDocuments counts
// distinct sources, not windows, so two views of one text count as one.
TCloseAsk DecideCloseQuestion(bool Modified, bool NoToAll, bool ClosingMany, int ModifiedDocuments,
                              bool OtherViewShares)
{
    if (NoToAll || !Modified)
        return TCloseAsk::Nothing;
    // Another view keeps the text, also while many windows close: the question
    // comes with the document's last view, so it is never asked twice.
    if (OtherViewShares)
        return TCloseAsk::AnswerNo;
    // With one modified document left there is nothing for a "to all" answer to cover, so the
    // plain question serves.
    if (ClosingMany && ModifiedDocuments > 1)
        return TCloseAsk::SaveConfirm;
    return TCloseAsk::MessageBox;
}

// ---------------------------------------------------------------------------
// The document

QString ReadTextSlice(const editor::TEasyStrings &Lines, int &Line, int &Char, int MaxChars,
                      QStringView Break, editor::TEasyPassReader *Pass)
{
    QString out;
    const int count = Lines.Count();
    if (Line < 0 || Line >= count) {
        Line = -1;
        return out;
    }
    out.reserve(MaxChars + Break.size());
    // MaxChars limits the text taken, but a break is added whole. With the lines "abc" and "de",
    // MaxChars 4 and a CR LF break, the first call returns five characters and leaves Line at 1,
    // Char at 0; the second returns "de" and sets Line to -1.
    while (Line < count && out.size() < MaxChars) {
        const int len = Lines.LineLength(Line);
        int take = int(std::min<qsizetype>(len - Char, MaxChars - out.size()));
        // Only the slice is read: a very long line is not decoded whole for it.
        const QStringView part =
            Pass ? Lines.PassSpan(Line, Char, take, *Pass) : Lines.LineSpan(Line, Char, take);
        // A pair of surrogates stays in one slice, so each slice encodes on its own.
        if (Char + take < len && take > 1 && part.at(take - 1).isHighSurrogate())
            --take;
        out.append(part.first(take));
        Char += take;
        // The slice filled up inside this line: Line stays and Char marks where the next call goes
        // on, with no break added yet.
        if (Char < len)
            break;
        if (Line + 1 < count)
            out.append(Break);
        ++Line;
        Char = 0;
    }
    if (Line >= count)
        Line = -1;
    return out;
}

// Reaches the source through FDoc on every call and keeps no pointer of its own, so it follows the
// document when ShareSourceOf swaps the source.
class TChildDocument::TAccess : public foundation::TChildFormAccess {
public:
    explicit TAccess(TChildDocument &Doc) : FDoc(Doc) {}
    QString FileName() const override { return FDoc.FName; }
    QString Caption() const override { return FDoc.FCaption; }
    int TextEncoding() const override
    {
        return foundation::GetMyEncoding(FDoc.TextEncoding,
                                         foundation::Options.Files.DefaultEncoding);
    }
    bool HasEditSource() const override { return bool(FDoc.FSource); }
    bool Modified() const override { return FDoc.IsModified(); }
    QString EditorText() const override { return FDoc.TextWithBreaks(); }
    qint64 TextLength() const override { return FDoc.TextLength(); }
    quint64 TextVersion() const override { return FDoc.FSource->Strings().ChangeCount(); }
    QString TextSlice(int &Line, int &Char, int MaxChars, QStringView Break) const override
    {
        // The recovery copy goes through the whole text every few seconds while the
        // document is edited: decoding its chunks into the document made a big one
        // touch fresh pages and give them back on every pass.
        return ReadTextSlice(FDoc.FSource->Strings(), Line, Char, MaxChars, Break, &FPass);
    }
    bool RecoveryDirty() const override { return FDoc.FlagIsDirty; }
    void SetRecoveryDirty(bool Value) override { FDoc.FlagIsDirty = Value; }
    void SaveFileState(bool SkipFolding) override { FDoc.SaveFileState(SkipFolding); }

private:
    TChildDocument &FDoc;
    // Mutable because TextSlice is const, yet reading a pass changes the reader.
    mutable editor::TEasyPassReader FPass;
};

namespace {

// The options of a document window's edit source as it is created.
constexpr editor::TEasySourceOptions kFormSourceOptions =
    editor::srAutoIndent | editor::srBackUnindents | editor::srAllowUndo | editor::srBeyondEol |
    editor::srAllowHiddenLines | editor::srUndoOnlyChanges | editor::srUndoAfterSave;

} // namespace

TChildDocument::TChildDocument()
    : FSource(std::make_shared<editor::TEasyEditSource>()),
      FAccess(std::make_unique<TAccess>(*this))
{
    FSource->SetOptions(kFormSourceOptions);
    FSource->SetTabStops(QStringLiteral("4"));
    TextEncoding = foundation::GetTextEncoding(foundation::Options.Files.DefaultEncoding);
}

// Defined here, where TAccess is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
TChildDocument::~TChildDocument() = default;

foundation::TChildFormAccess &TChildDocument::RecoveryAccess()
{
    return *FAccess;
}

void TChildDocument::ShareSourceOf(const TChildDocument &Other)
{
    // Only this pointer changes. The old source goes when its last holder lets go, and an editor
    // that was given the old EditSource() is not told here.
    FSource = Other.FSource;
}

bool TChildDocument::SharesSourceWith(const TChildDocument &Other) const
{
    // A document is not another view of itself. FormCloseQuery relies on this, as its loop over
    // the open windows meets the closing one too.
    return this != &Other && FSource == Other.FSource;
}

void TChildDocument::HoldFolder()
{
    // Dropped first, so a document that became untitled or remote ends with null instead of the
    // folder of its former name.
    HeldFolder.reset();
    if (!FName.isEmpty() && !IsUntitled() && !foundation::IsFtpFileName(FName))
        HeldFolder = platform::holdFolderOf(FName);
}

bool TChildDocument::IsModified() const
{
    return FSource && FSource->Modified();
}

void TChildDocument::SetModified(bool Value)
{
    FSource->SetModified(Value);
}

QString TChildDocument::TextWithBreaks() const
{
    // CR LF whatever the document's own breaks: the save and compare steps turn these
    // into the line-break style they write.
    return FSource->Strings().GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
}

qint64 TChildDocument::TextLength() const
{
    const editor::TEasyStrings &lines = FSource->Strings();
    // Counts two characters for each line, the last included: "ab" and "c" give 3 + 4 = 7.
    return lines.CharCount() + 2 * qint64(lines.Count());
}

qint64 TChildDocument::SavedTextLength() const
{
    // A file that ended with a break was read with an empty last line: Count() - 1
    // breaks write it back as it was.
    const editor::TEasyStrings &lines = FSource->Strings();
    const int brk = foundation::Options.Files.TextFormat == 0 ? 2 : 1;
    // The lines "ab", "c" and an empty last one give 3 + 2 * 2 = 7 with CR LF and 5 with
    // one-character breaks. The max keeps a store without lines at 0 instead of a negative length.
    return lines.CharCount() + brk * qint64(std::max(lines.Count() - 1, 0));
}

int TChildDocument::LongestLine() const
{
    const editor::TEasyStrings &lines = FSource->Strings();
    int longest = 0;
    for (int i = 0, n = lines.Count(); i < n; ++i)
        longest = std::max(longest, lines.LineLength(i));
    return longest;
}

bool TChildDocument::InitDocTypeCore(bool ResetParser)
{
    const int oldType = DocType;
    // Set before the hooks run: the window's DocTypeChanged reads the new DocType to choose its
    // tabs and gets the old one only as an argument.
    DocType = DocTypeForName(FName);
    FlagRefreshCollapseNeeded = true;
    const bool changed = DocType != oldType;
    if (changed)
        DocTypeChanged(oldType);
    RefreshPreviewBar();

    // A changed type always gets its new highlighter, whatever the size. The limit only spares a
    // long text of unchanged type from being parsed again on request.
    if (changed || (ResetParser && TextLength() < kReparseLimit)) {
        editor::TCustomEasyEditSource &src = *FSource;
        src.BeginSourceUpdate(editor::oprOther);
        try {
            // With HighlightSyntax off no other parser is set below, so this call is what leaves
            // the text plain.
            src.SetParser(nullptr);
            if (foundation::Options.Settings.HighlightSyntax) {
                const TDocTypeInfo info = DocTypeInfo(DocType);
                editor::TEasyEditorParser *parser = SharedParser(info.Parser);
                HighlighterAttached(parser);
                src.SetParser(parser);
                CreateSpecialWords(src, DocType);
                if (!info.SpellUnchanged)
                    src.SetSpellTokens(info.SpellTokens);
                // A type that skips this keeps the earlier list: a document going from CSS to XML
                // still has "tcssstring" as its string token.
                if (!info.StringsUnchanged)
                    src.SetStringTokens(info.StringTokens);
            } else {
                HighlighterAttached(nullptr);
                src.ClearSpecialSearchWords();
                src.SetSpellTokens({});
            }
        } catch (...) {
            // The update opened above must be closed on this path too, or the shared source would
            // stay in its update for every view.
            src.EndSourceUpdate();
            throw;
        }
        src.EndSourceUpdate();
    }
    // Lets the window's next FormActivate run its command refresh and start the changed-on-disk
    // check, even when the type stayed the same.
    NeedActivate = true;
    return changed;
}

} // namespace documents
