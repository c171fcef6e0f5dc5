/*
 * Fills the editor's completion popup and decides what an accepted entry puts into the document. A
 * request finds the language at the caret, lets the matching AutoComplete method fill Items, and
 * records the word to replace together with ACType, the kind of place the caret is in. When an
 * entry is accepted, EditorBeforeInsertPopup reads that same state to shape the text and the
 * replaced range, and sets ActionAfterAC. The step named there, such as opening the list of
 * values, follows after the insertion or at the next key or mouse release. Parameter hints take a
 * path of their own through EditorDisplayHint.
 */
#include "documents/completion/completion.h"

#include "documents/completion/compimages.h"
#include "documents/completion/scriptlists.h"

#include "documents/editing/mz_editor.h"
#include "documents/hooks/dochooks.h"
#include "documents/navigation/finddecl.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "language/langutil.h"
#include "language/langutil_completion.h"
#include "language/langutil_csscontext.h"
#include "language/langutil_cssitems.h"
#include "language/langutil_htmlcontext.h"
#include "language/langutil_htmlitems.h"
#include "language/libraries/externalLibraryAPI_collect.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace documents {

// One set of hooks for the whole program. A dialog hook left empty counts as a cancelled dialog in
// RunValueChooser.
TValueChooserHooks &ValueChooserHooks()
{
    static TValueChooserHooks hooks;
    return hooks;
}

// Shared by all documents like the chooser hooks; each use here first tests that the hook is set.
TCompletionPluginHooks &CompletionPluginHooks()
{
    static TCompletionPluginHooks hooks;
    return hooks;
}

QString LocalFileUrl(const QString &Path)
{
    return QUrl::fromLocalFile(QDir::cleanPath(QDir::fromNativeSeparators(Path)))
        .toString(QUrl::FullyEncoded);
}

// For the document /site/pages/a.html the file /site/img/b.png gives "../img/b.png".
QString DocumentRelativeReference(const QString &DocumentPath, const QString &FilePath)
{
    const QString folder = QFileInfo(DocumentPath).absolutePath();
    // A document without an absolute path has no folder to count from, so the full file address is
    // used.
    if (DocumentPath.isEmpty() || !QFileInfo(DocumentPath).isAbsolute())
        return LocalFileUrl(FilePath);
    const QString relative = QDir(folder).relativeFilePath(FilePath);
    // On Windows a file on another drive has no relative path; Qt then returns the absolute one.
    if (QFileInfo(relative).isAbsolute())
        return LocalFileUrl(FilePath);
    return QDir::fromNativeSeparators(relative);
}

namespace {

// The hyphen belongs to the word, so "font-size" is found and replaced as a whole.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-';
}

// Keys that may open a list in markup without a forced request.
bool isMarkupTrigger(QChar Key)
{
    return Key == u' ' || Key == u'/' || Key == u'<' || Key == u'=';
}

// Keys that may open a list in a style; the line breaks serve the request made after Enter.
bool isStyleTrigger(QChar Key)
{
    return Key == u'\n' || Key == u'\r' || Key == u' ' || Key == u'(';
}

// Not one of the trigger characters above: a forced request gets through by UserForcedAC, not by
// its key.
constexpr int kForcedKey = 33;

// The at-rule whose block holds Pos (0-based) in a style text: "@font-face"
// for a place inside "@font-face { ... }", empty inside a style rule or at
// the top. Rules are short, so the brace that opens the block is close; the
// walk back gives up far from the caret and counts that as a style rule.
QString enclosingAtRule(const QString &Text, int Pos)
{
    constexpr int kFarthest = 200000;
    int depth = 0;
    const int stop = std::max(0, Pos - kFarthest);
    // Walking backwards, each "}" marks a finished block whose "{" must be skipped. In "@media
    // print { a { } " the inner pair cancels out, and the next "{" met is the one that opens
    // "@media".
    for (int i = std::min<int>(Pos, int(Text.size())) - 1; i >= stop; --i) {
        const QChar c = Text.at(i);
        if (c == u'}') {
            ++depth;
        } else if (c == u'{') {
            if (depth > 0) {
                --depth;
                continue;
            }
            // The text before the brace reaches back to the previous brace or semicolon, or to the
            // start of the text.
            int from = i;
            while (from > 0 && !QStringLiteral("{};").contains(Text.at(from - 1)))
                --from;
            const QString prelude = Text.mid(from, i - from).trimmed();
            if (!prelude.startsWith(u'@'))
                return {};
            // Starts behind the "@" and stops at the first character that cannot be in a name, so
            // "@media (width)" gives "@media".
            int end = 1;
            while (end < prelude.size() && (prelude.at(end).isLetterOrNumber() ||
                                            prelude.at(end) == u'-' || prelude.at(end) == u'_'))
                ++end;
            return prelude.left(end).toLower();
        }
    }
    return {};
}

// The tags or attributes the enabled frameworks add to markup.
QStringList libraryHtml(int Kind)
{
    language::THtmlItems found;
    QStringList names;
    // Without library items the result is empty; a name found more than once is kept at its first
    // place.
    if (language::GetLibItemsHTML(Kind, found))
        for (const language::THtmlItem &i : std::as_const(found))
            if (!names.contains(i.Text))
                names << i.Text;
    return names;
}

// The follow-up of an accepted entry waits for the release of the key or
// button that accepted it, and Escape first takes a parameter hint away; the
// editor's own key events stay with the typing aids.
class TReleaseFilter : public QObject {
public:
    TReleaseFilter(TDocCompletion &Owner, editor::TCustomEasyEdit &Editor)
        : FOwner(Owner), FEditor(Editor)
    {
    }

protected:
    // Returns true only for the Escape that closes a visible hint, which keeps that key from the
    // editor. Other events are watched and passed on.
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(Event);
            // Remembered so that the release can be matched with a press seen by this editor.
            FPressed = k->key();
            if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier &&
                FEditor.PopupHint()->Visible()) {
                FEditor.HidePopupHint();
                return true;
            }
        } else if (Event->type() == QEvent::KeyRelease) {
            auto *k = static_cast<QKeyEvent *>(Event);
            // Enter pressed elsewhere (in the find bar, which hands the
            // keyboard back to the document) is released here: that is no
            // new line typed into the document. The release of a key that
            // accepted the list still brings the follow-up.
            if (!k->isAutoRepeat()) {
                const bool typedHere = k->key() == FPressed;
                FPressed = 0;
                // Called for other keys as well, since any release may bring the follow-up of an
                // accepted entry; the argument only tells whether Enter was typed here.
                FOwner.AfterKeyUp(typedHere &&
                                  (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter));
            }
        } else if (Event->type() == QEvent::FocusOut) {
            // The release of a key still held now goes to another widget, so the press must not
            // match a later one.
            FPressed = 0;
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            FOwner.AfterMouseUp();
        }
        return false;
    }

private:
    TDocCompletion &FOwner;
    editor::TCustomEasyEdit &FEditor;
    // The last key pressed in this editor and not yet released, 0 for none.
    int FPressed = 0;
};

} // namespace

// Form.Editor is dereferenced here, so the form must have its editor before it makes this object.
TDocCompletion::TDocCompletion(TChildForm &Form) : FForm(Form), FEditor(*Form.Editor) {}

// Connects the editor's callbacks to this object. They capture this, so the object has to live as
// long as the editor can call them.
void TDocCompletion::Install()
{
    FEditor.OnAutoComplete = [this](editor::TCustomEasyEdit *, QStringList &Strings, QChar Key,
                                    bool &Allow, bool &Filter) {
        EditorAutoComplete(Strings, Key, Allow, Filter);
    };
    FEditor.OnFindStringInPopup = [this](editor::TCustomEasyEdit *, const QStringList &,
                                         const QString &, int &Index, bool &Handled) {
        Index = FindItem();
        Handled = true;
    };
    FEditor.OnCodeParamChar = [this](editor::TCustomEasyEdit *, QChar &Key, bool &Stop) {
        QString word;
        // Only for "$" is the language at the caret looked up; other characters pass 0 and save
        // the lookup on each key.
        const int language = Key == u'$' ? int(FForm.GetCodeData(word, false)) : 0;
        Stop = IsCompletionStopChar(Key, FForm.DocType, language);
    };
    FEditor.OnBeforeInsertPopup = [this](editor::TCustomEasyEdit *, QString &S, bool &) {
        EditorBeforeInsertPopup(S);
    };
    FEditor.OnAfterInsertPopup = [this](editor::TCustomEasyEdit *) { EditorAfterInsertPopup(); };
    FEditor.OnDisplayHint = [this](editor::TCustomEasyEdit *, QString &S, QChar Key, bool &Allow) {
        EditorDisplayHint(S, Key, Allow);
    };
    // Qt does not take ownership of an event filter, so the member keeps it alive.
    FReleaseFilter = std::make_unique<TReleaseFilter>(*this, FEditor);
    FEditor.installEventFilter(FReleaseFilter.get());
}

bool TDocCompletion::IsCompletionActive() const
{
    return FEditor.PopupWindowVisible();
}

// The space stands for an ordinary trigger key, valid in markup and in styles. An open list is
// left alone.
void TDocCompletion::RequestAtCaret()
{
    if (!IsCompletionActive())
        FEditor.ExecAutoComplete(QChar(u' '));
}

// The flag must be set before the call, because the request handler reads it to let a key through
// that is no trigger.
void TDocCompletion::ForceCompletion()
{
    UserForcedAC = true;
    FEditor.ExecAutoCompleteNow(QChar(kForcedKey));
}

// Read anew for each request, so a changed setting shows in the next list.
TMarkupListOptions TDocCompletion::markupOptions() const
{
    return {foundation::Options.HTML.UpperCaseTags, foundation::Options.HTML.UpperCaseTagNames};
}

// --- requests --------------------------------------------------------------------------

void TDocCompletion::EditorAutoComplete(QStringList &Strings, QChar Key, bool &AllowPopup,
                                        bool &Filter)
{
    // The state of the last request goes first: the early returns below must not leave an old
    // type, old entries or old preferred names behind.
    Filter = false;
    ACType = 0;
    Items.clear();
    FPreferred.clear();
    FImages = false;
    editor::TEasyPopupWindow &pw = FEditor.PopupWindow();
    // A null key asks for the code templates. This stands before the test of the AutoComplete
    // setting, so templates work with that setting off.
    if (Key.isNull()) {
        // Loaded at the form's first template request and not again.
        if (!FForm.TemplatesLoaded) {
            LoadCodeTemplates(&FEditor);
            FForm.TemplatesLoaded = true;
        }
        AutoCompleteTemplates(Strings);
        // Kept for a cancelled template prompt, which puts this word back; "ul" is stored as "ul"
        // and a line break.
        CurrentTemplateString = Strings.isEmpty() ? QString() : Strings.join(u'\n') + u'\n';
        pw.SetImages(nullptr);
        return;
    }
    if (!foundation::Options.Settings.AutoComplete)
        return;
    QString word;
    const int language = int(FForm.GetCodeData(word, false));
    const int type = FForm.DocType;
    // Copied now because the methods below clear UserForcedAC, while the script branch further
    // down still needs it.
    const bool forced = UserForcedAC;
    // Language 3 in another document type falls through to the default list. Languages 4, 6, 8 and
    // 9 get nothing here and depend on the plug-in, with a script list for 4 and 6 below.
    if (language == 3 &&
        (type == 1 || type == 3 || type == 9 || type == 19 || type == 20 || type == 22))
        AutoCompleteCss(Key, AllowPopup);
    else if (language == 1)
        AutoCompleteHtml(Key, AllowPopup);
    else if (language != 4 && language != 6 && language != 8 && language != 9)
        AutoCompleteDefault(AllowPopup);
    // A method may have added entries and still refused the popup; the plug-in should not see
    // those.
    if (!AllowPopup)
        Items.clear();
    bool images = AllowPopup && FImages;
    if (const auto &fire = CompletionPluginHooks().FireAutoComplete) {
        const bool before = AllowPopup;
        fire(&FForm, language, ACType, Items, Key, AllowPopup, images);
        // Entries added without a picture get index 0, which keeps Images as long as the list for
        // the loop below.
        while (int(Items.Images.size()) < Items.size())
            Items.Images.push_back(0);
        // When only the plug-in allowed the list, no method above has settled which word is
        // replaced, so the word around the caret is taken.
        if (!before && AllowPopup)
            SetCompletionWordBounds();
    }
    // Scripts and PHP: without a plug-in's list, a forced request offers the
    // library items and the names the document defines.
    if (language == 4 || language == 6) {
        if (!AllowPopup && forced) {
            AutoCompleteScript(language, AllowPopup);
            images = FImages;
        }
        UserForcedAC = false;
    }
    if (!AllowPopup)
        Items.clear();
    Strings = Items.Display;
    // Shown texts and codes run in parallel; FindItem reads both back by the same index.
    pw.CodeStrings() = Items.Code;
    pw.ResetItemState();
    // The plug-in may have asked for pictures and refused the popup, so both are tested again.
    images = images && AllowPopup;
    for (int i = 0; i < Items.size(); ++i)
        pw.SetImageIndex(i, images ? Items.Images[size_t(i)] : -1);
    pw.SetImages(images ? &CompletionImages() : nullptr);
}

// Takes the word around the caret, to both sides. With the caret after "ab-" in "ab-cd ef", start
// is 0 and end is 5, so the length is 5 and ACWordStart is the view's base plus 1.
void TDocCompletion::SetCompletionWordBounds()
{
    // The view holds the text near the caret; Base turns its offsets into offsets of the whole
    // document.
    const TEditorLangView view(FEditor, FForm.CodeData().NearSelection());
    const QString text = view.text();
    const int caret = std::min<int>(view.selStart(), int(text.size()));
    // The caret may stand beyond the end of its line. At column 8 of a line that ends at column 5
    // the offset is 3, and that many spaces are put before the inserted text.
    ACLineOffset = std::max(0, view.caretColumn() - view.caretLineEndColumn());
    int start = caret;
    while (start > 0 && isWordChar(text.at(start - 1)))
        --start;
    int end = caret;
    while (end < text.size() && isWordChar(text.at(end)))
        ++end;
    // ACWordStart counts from 1, which is why users of it subtract 1 to get an editor offset.
    ACWordStart = int(view.Base()) + start + 1;
    ACWordLength = std::max(0, end - start);
    ListItemAtCursorAC = text.mid(start, end - start);
}

void TDocCompletion::AutoCompleteTemplates(QStringList &Strings)
{
    ACType = 99;
    SetCompletionWordBounds();
    // Call words are letters and digits: after "ab-" or "x." the word the
    // templates are matched against, and that is replaced, is what follows.
    qsizetype from = ListItemAtCursorAC.size();
    // For "ab-li" this stops at 3: the start moves on by 3, the length falls from 5 to 2 and "li"
    // remains.
    while (from > 0 && ListItemAtCursorAC.at(from - 1).isLetterOrNumber())
        --from;
    ACWordStart += int(from);
    ACWordLength -= int(from);
    ListItemAtCursorAC.remove(0, from);
    Strings.clear();
    // The one string is the word to match; with no word before the caret the list stays empty.
    if (ACWordLength > 0)
        Strings << ListItemAtCursorAC;
}

// Asks the language code what stands at the caret and fills Items by its kind: 1, 4 and 5 list
// tags, 2 lists attributes and 3 the values of one attribute. The word found is stored at the end,
// after the branches had their chance to change it.
void TDocCompletion::AutoCompleteHtml(QChar Key, bool &AllowPopup)
{
    if (!isMarkupTrigger(Key) && !UserForcedAC) {
        UserForcedAC = false;
        return;
    }
    const TEditorLangView view(FEditor, FForm.CodeData().NearSelection());
    QString tag, attr, word;
    int kind = 0, lineOffset = 0, acType = 0, wordStart = 0;
    if (!language::GetHtmlCompletionContext(&view, UserForcedAC, tag, attr, word, kind, wordStart,
                                            ACWordLength, lineOffset, acType))
        return;
    // wordStart counts from 1 inside the view: with a base of 1000, a word start of 5 becomes
    // 1005.
    ACWordStart = int(view.Base()) + wordStart;
    ACType = acType;
    ACLineOffset = lineOffset;
    ACType0 = 0;
    const auto defs = CachedDataFile(TagDefinitionPath(FForm.DocType));
    const TMarkupListOptions options = markupOptions();
    if (kind == 1 || kind == 4 || kind == 5) {
        bool svg = FForm.DocType == dtSVG;
        if (!svg) {
            const QString &text = view.text();
            language::TMarkupTag svgTag;
            // The plain text search comes first, so markup without any "<svg" is spared the search
            // for the tag.
            svg = text.contains(QLatin1String("<svg"), Qt::CaseInsensitive) &&
                  language::FindPrevTag(text, wordStart, QStringLiteral("svg"), svgTag);
        }
        // The element the new tag goes into decides which elements fit there.
        QString parent;
        if (kind == 1 && !svg && ACWordStart > 1) {
            language::TMarkupTag open;
            if (language::FindUnclosedTag(view.text(), ACWordStart - 1, open,
                                          TagDefinitionPath(FForm.DocType)))
                parent = open.Name.toLower();
        }
        // SVG content gets no library tags, since the frameworks add theirs to HTML.
        FillTagList(*defs, svg, kind != 1, options, Items,
                    svg ? QStringList() : libraryHtml(language::kLibHtmlTags), parent);
        // FindItem passes these on when it looks for the entry to select.
        FPreferred = CommonNames(*defs);
        // A missing word reported by the editor takes the place of the word at the caret, so
        // FindItem looks for that one.
        const QString missing = FEditor.GetMissingWordForInvalide(kind == 1 ? 1 : 2);
        if (!missing.isEmpty())
            word = missing;
        // Tells the insertion that a list of kind 4 is open: with type 4 the entry then gets a ">"
        // and no value dialog.
        if (kind == 4)
            ACType0 = ACType;
        AllowPopup = true;
        FImages = true;
    } else if (kind == 2) {
        FillAttributeList(*defs, tag, options, Items, libraryHtml(language::kLibHtmlAttributes));
        AllowPopup = true;
        FImages = true;
    } else if (kind == 3) {
        // Tag and attribute names are compared in lower case, however the document writes them.
        const QString t = tag.toLower(), a = attr.toLower();
        // These elements name their form by its id, so the ids found in the document are the
        // possible values.
        static const QStringList formOwners = {
            QStringLiteral("input"),    QStringLiteral("output"), QStringLiteral("select"),
            QStringLiteral("textarea"), QStringLiteral("button"), QStringLiteral("fieldset")};
        if (a == QLatin1String("form") && formOwners.contains(t)) {
            FillFormIds();
            AllowPopup = !Items.isEmpty();
        } else if (a == QLatin1String("style")) {
            // The value text of the style attribute and the caret inside it.
            const QString &text = view.text();
            const int caret = view.selStart();
            // Goes back to the quote that opens the value. A line break on the way ends the
            // search, and no list is offered.
            int open = caret - 1;
            while (open >= 0 && text.at(open) != u'"' && text.at(open) != u'\'' &&
                   text.at(open) != u'\n')
                --open;
            if (open >= 0 && text.at(open) != u'\n') {
                const QChar quote = text.at(open);
                // Only the same kind of quote closes the value. While it is still missing, the
                // value runs to the end of the view.
                qsizetype close = text.indexOf(quote, caret);
                if (close < 0)
                    close = text.size();
                // In style="color: re" with the caret at offset 16, open is 6 and close is 16: the
                // value is "color: re" and the caret stands at 9 in it.
                const QString value = text.mid(open + 1, close - open - 1);
                QString property, styleWord;
                int styleKind = 0, start = 0, length = 0, type = 6;
                if (language::GetStyleAttrCompletionContext(value, caret - open - 1, property,
                                                            styleWord, styleKind, start, length,
                                                            type)) {
                    // start counts from 1 inside the value. For "re" in that example it is 8, and
                    // 6 + 1 + 8 gives 15, the place of the "r" counted from 1.
                    ACWordStart = int(view.Base()) + open + 1 + start;
                    ACWordLength = length;
                    ACType = type;
                    word = styleWord;
                    if (styleKind == 1) {
                        const auto profile = CachedDataFile(CssProfilePath());
                        FillCssPropertyList(*profile, Items);
                        FPreferred = CommonNames(*profile);
                        AllowPopup = true;
                        FImages = true;
                    } else if (styleKind == 2 && !property.isEmpty()) {
                        FillCssValues(property);
                        AllowPopup = !Items.isEmpty();
                    }
                }
            }
        } else {
            const QString path = FForm.FName;
            const QString html = view.text();
            // Every class (or id) the document's sheets name, also those
            // written for another element (`header.masthead` on a div): the
            // designer picks the name, the element may change with it.
            const TNamedItemSource classes = [&](bool Ids) {
                language::TCSSItems found;
                language::TStyleSelectors selectors;
                language::CollectHtmlCssItems(html, QStringLiteral("*"), path, true, found,
                                              Ids ? 2 : 1, language::TStyleSearch(), selectors);
                // Each name keeps the path of its sheet, so the list can tell where it comes from.
                std::vector<TNamedItem> out;
                for (const language::TCSSItem &i : found)
                    out.push_back({i.Name, i.FilePath});
                return out;
            };
            // An attribute without known values, or with an empty list of them, opens no popup.
            AllowPopup = FillAttributeValueList(*defs, tag, attr, options, classes, Items) &&
                         !Items.isEmpty();
        }
    }
    // Stored last because the style branch and the missing word may have replaced it.
    ListItemAtCursorAC = word;
    UserForcedAC = false;
}

// Offers the id of each form in the view, sorted and without duplicates; a form without an id is
// left out.
void TDocCompletion::FillFormIds()
{
    const TEditorLangView view(FEditor, FForm.CodeData().NearSelection());
    const QString &text = view.text();
    language::THtmlItems found;
    language::ParseHtmlItems(text, true, found);
    QStringList ids;
    QStringList params;
    for (const language::THtmlItem &item : found) {
        if (item.ItemType != language::hltForm)
            continue;
        // The item is the form's name; its id is read from the tag itself.
        language::TTagData data;
        // The start offset and the parameter list must be set before the parser runs: it reads the
        // tag from the same text the items were found in.
        data.TagStart = item.Start;
        data.Params = &params;
        language::ParseTagData(text, data);
        QString id = language::GetTagParamValue(data, QStringLiteral("id"));
        // Quotes are removed only as a matching pair: "login" with its quotes has 7 characters and
        // keeps the 5 inside, while a lone quote stays.
        if (id.size() >= 2 && (id.front() == u'"' || id.front() == u'\'') &&
            id.back() == id.front())
            id = id.mid(1, id.size() - 2);
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    ids.sort();
    for (const QString &id : std::as_const(ids))
        Items.add(id, id);
}

// Fills Items with the values of Property and may change ACType, so callers set ACType before they
// call it.
void TDocCompletion::FillCssValues(const QString &Property)
{
    bool shorthand = false;
    // The toolbar's list (its first entry is a caption), then every family
    // of the machine.
    const auto &toolbar = CompletionPluginHooks().CssFontList;
    // Without the hook an empty string holds the caption's place, so the families still begin at
    // the second entry.
    QStringList cssFonts = toolbar ? toolbar() : QStringList{QString()};
    if (cssFonts.isEmpty())
        cssFonts << QString();
    for (const QString &family : QFontDatabase::families())
        cssFonts << CssFontFamilyName(family);
    // Type 8 inserts the value without a ";", which leaves room for the further values of a
    // shorthand.
    if (FillCssValueList(*CachedDataFile(CssProfilePath()), Property, cssFonts, Items,
                         CSSNumberUnits, shorthand) &&
        shorthand)
        ACType = 8;
}

// Like its markup counterpart, but for style text: kind 1 lists properties, and kind 2 lists
// custom properties inside var() or else the values of the named property.
void TDocCompletion::AutoCompleteCss(QChar Key, bool &AllowPopup)
{
    if (!isStyleTrigger(Key) && !UserForcedAC) {
        UserForcedAC = false;
        return;
    }
    const TEditorLangView view(FEditor, FForm.CodeData().NearSelection());
    language::TCssCompletionContext c;
    c.ACType = 6;
    const bool markup = FForm.DocType == dtHTML || FForm.DocType == dtSVG;
    // The request after Enter stands on an indented blank line, which carries
    // no style of its own; it reads the place as a forced request would.
    const bool deliberate = UserForcedAC || Key == u'\n' || Key == u'\r';
    // Without a usable context nothing is filled, and the word bounds stay as they were.
    if (!language::GetCssCompletionContext(&view, markup, deliberate, c))
        return;
    ACType0 = 0;
    ACType = c.ACType;
    ACWordStart = int(view.Base()) + c.WordStart;
    ACWordLength = c.WordLength;
    ACLineOffset = c.LineOffset;
    if (c.Kind == 1) {
        const auto profile = CachedDataFile(CssProfilePath());
        // WordStart counts from 1 and the at-rule search from 0, hence the subtraction. The result
        // selects the properties, as "@font-face" has its own.
        FillCssPropertyList(*profile, Items, enclosingAtRule(view.text(), c.WordStart - 1));
        FPreferred = CommonNames(*profile);
        AllowPopup = true;
        FImages = true;
    } else if (c.Kind == 2 && c.InVar) {
        language::TCSSItems found;
        language::CollectCssDocumentItems(view.text(), FForm.FName, found);
        // The offset test applies only to names from this document, those with an empty path; a
        // name from another sheet is kept even at the same offset. A length of 0 still covers one
        // position.
        for (const language::TCSSItem &i : std::as_const(found))
            // The name being typed is no offer of its own.
            if (i.ItemType == language::citCssVar &&
                !(i.FilePath.isEmpty() && i.Start >= c.VarStart &&
                  i.Start < c.VarStart + std::max(1, c.VarLength)))
                Items.add(FileItem(i.Name, i.FilePath), i.Name);
        // Inside var() the name alone is replaced, so its bounds overwrite those of the word set
        // above.
        ACWordStart = int(view.Base()) + c.VarStart;
        ACWordLength = c.VarLength;
        // Type 50 inserts the name without a ";", because the closing bracket is still to come.
        ACType = 50;
        AllowPopup = !Items.isEmpty();
    } else if (c.Kind == 2 && !c.PropertyName.isEmpty()) {
        FillCssValues(c.PropertyName);
        AllowPopup = !Items.isEmpty();
    }
    ListItemAtCursorAC = c.Word;
    UserForcedAC = false;
}

// The list for other languages, given only on a forced request, so typing alone does not open it.
void TDocCompletion::AutoCompleteDefault(bool &AllowPopup)
{
    if (!UserForcedAC)
        return;
    UserForcedAC = false;
    // Type -1 matches no case on insertion: the entry goes in as it is and the caret stays behind
    // it.
    ACType = -1;
    const TEditorLangView view(FEditor, FForm.CodeData().NearSelection());
    language::TDefaultACItems found;
    QString word;
    if (!language::GetCompletionItems(&view, FForm.DocType, true, word, ACWordStart, ACWordLength,
                                      ACLineOffset, found))
        return;
    // Converted only after the call, which counts from the start of the view.
    ACWordStart += int(view.Base());
    for (const language::TDefaultACItem &i : std::as_const(found)) {
        Items.add(DescribedItem(i.itName, i.description), i.itName,
                  i.itType == language::ditSourceTextItem ? 15 : 0);
    }
    ListItemAtCursorAC = word;
    AllowPopup = true;
    // Names the document defines look apart from the library's.
    FImages = true;
}

// The forced list for scripts and PHP, used when no plug-in offered one. Names of the document
// come first, then library items that do not repeat them.
void TDocCompletion::AutoCompleteScript(int LanguageCode, bool &AllowPopup)
{
    ACType = -1;
    const TEditorLangView view(FEditor, FForm.CodeData().NearSelection());
    const bool php = LanguageCode == 6;
    language::TDefaultACItems found;
    QString word;
    if (!language::GetCompletionItems(&view, php ? dtPHP : dtJavaScript, true, word, ACWordStart,
                                      ACWordLength, ACLineOffset, found))
        return;
    // After "object." or "->" only members fit; elsewhere the document's names.
    const QString &text = view.text();
    // ACWordStart counts from 1, so the word begins at ACWordStart - 1 and the character before it
    // is one further back. In "a.b" the word "b" has start 3, and offset 1 holds the ".". This
    // must be read before the base is added.
    const int before = ACWordStart - 2;
    ACWordStart += int(view.Base());
    const QChar prev = before >= 0 && before < text.size() ? text.at(before) : QChar();
    // One character is enough: ">" stands for "->" and ":" for "::".
    const bool member = prev == u'.' || prev == u'>' || prev == u':';
    TCompletionItems names;
    if (!member)
        FillScriptNames(text, php, FForm.DocType == dtHTML || FForm.DocType == dtPHP, FForm.FName,
                        prev == u'$', names);
    for (int i = 0; i < names.size(); ++i)
        Items.add(names.Display[i], names.Code[i], 15);
    for (const language::TDefaultACItem &i : std::as_const(found)) {
        // A name the document defines is already listed with its own picture and is not shown
        // twice.
        if (names.Code.contains(i.itName))
            continue;
        Items.add(DescribedItem(i.itName, i.description), i.itName,
                  i.itType == language::ditSourceTextItem ? 15 : 0);
    }
    ListItemAtCursorAC = word;
    AllowPopup = !Items.isEmpty();
    FImages = true;
}

// --- the open list ---------------------------------------------------------------------

int TDocCompletion::FindItem()
{
    // The typed text lies on the caret's line: read it there, not from the whole text.
    const int caret = FEditor.GetSelStart();
    // From the count that begins at 1 to the editor's offsets, which begin at 0.
    const int from = std::max(0, ACWordStart - 1);
    const int y = FEditor.CurrentPosition().y();
    QString typed;
    if (caret > from && y < FEditor.Lines()->Count()) {
        // With the line starting at 100, ACWordStart 105 and the caret at 107, from is 104 and the
        // typed text is the 3 characters at column 4. A word that starts on an earlier line leaves
        // typed empty.
        const int lineStart = FEditor.TextPointToPos(QPoint(0, y));
        if (from >= lineStart)
            typed = FEditor.Lines()->LineView(y).mid(from - lineStart, caret - from).toString();
    }
    // The popup holds what the last request built; a plug-in may have changed it.
    TCompletionItems shown;
    shown.Display = FEditor.PopupWindow().Strings();
    shown.Code = FEditor.PopupWindow().CodeStrings();
    return FindPopupItem(shown, typed, ACType, ListItemAtCursorAC, FPreferred);
}

// --- insertion -------------------------------------------------------------------------

namespace {

// Cuts the first block between the two marks out of S and returns its trimmed content:
// "abs#HINTSTART# x #HINTEND#" leaves "abs" and gives "x". If either mark is missing, S stays
// whole and the result is empty.
QString takeBlock(QString &S, const QString &Start, const QString &End)
{
    const qsizetype a = S.indexOf(Start);
    const qsizetype b = a < 0 ? -1 : S.indexOf(End, a);
    if (a < 0 || b < 0)
        return {};
    const QString inner = S.mid(a + Start.size(), b - a - Start.size()).trimmed();
    S.remove(a, b + End.size() - a);
    return inner;
}

} // namespace

// Returns the offset behind the value that begins at Start, without trailing blanks. For "1px 1px
// red; top" from 0 it is 11, the place of the ";".
int TextShadowValueEnd(const QString &Text, int Start)
{
    const auto isWordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == u'-' || c == u'\\' || c == u'_';
    };
    const auto isBlank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    };
    int i = std::clamp(Start, 0, int(Text.size()));
    while (i < Text.size() && !QStringLiteral("\r\n,:;}").contains(Text.at(i)))
        ++i;
    int end = i;
    // In " color: red" from 0 the scan stops at the ":" at 6, steps back over the name to 1 and
    // over the blank to 0, so the value is empty and the next declaration stays untouched.
    if (i < Text.size() && Text.at(i) == u':') {
        // No value yet: what stands before the ":" is the next declaration's name.
        while (end > Start && isWordChar(Text.at(end - 1)))
            --end;
    }
    while (end > Start && isBlank(Text.at(end - 1)))
        --end;
    return end;
}

// Entries such as "Choose Image..." open a dialog and return its result; any other entry comes
// back unchanged. Mode 1 wraps a chosen file in url(), as a style needs it. It can change
// ACWordLength, so it has to run before replaceWord.
QString TDocCompletion::RunValueChooser(const QString &S, int Mode)
{
    const TValueChooserHooks &hooks = ValueChooserHooks();
    // The mark "###" is no text to edit, so the dialog starts empty.
    QString value = ListItemAtCursorAC == QLatin1String("###") ? QString() : ListItemAtCursorAC;
    // The dialog works on a copy. A missing hook and a refused dialog both give no result, which
    // is different from an empty one.
    auto run = [&](const std::function<bool(QString &)> &dialog) -> std::optional<QString> {
        QString edited = value;
        if (dialog && dialog(edited))
            return edited;
        return std::nullopt;
    };
    std::optional<QString> result;
    if (S == QLatin1String("Choose Image...") || S == QLatin1String("Choose URL...")) {
        const QString file = hooks.ChooseFile
                                 ? hooks.ChooseFile(S == QLatin1String("Choose Image..."),
                                                    QFileInfo(FForm.FName).absolutePath())
                                 : QString();
        if (!file.isEmpty()) {
            const QString ref = DocumentRelativeReference(FForm.FName, file);
            result = Mode == 1 ? QStringLiteral("url(") + ref + u')' : ref;
        }
    } else if (S == QLatin1String("Choose Font...")) {
        result = run(hooks.SelectFontFamily);
    } else if (S == QLatin1String("Text Shadow...")) {
        // The builder edits the shadow as a whole, not only the word at the
        // caret: the value runs on to the end of the declaration (or of the
        // first shadow of a list), and the whole of it is replaced.
        const TNearText &near = FForm.CodeData().NearSelection();
        // A negative offset means that the word is not within this stretch of text; the word at
        // the caret is then edited instead.
        const int start = near.Local(ACWordStart - 1);
        if (start >= 0) {
            const int end = TextShadowValueEnd(near.Text, start);
            value = near.Text.mid(start, end - start);
            // The longer range makes replaceWord remove the whole old shadow.
            ACWordLength = int(value.size());
            ListItemAtCursorAC = value;
        }
        result = run(hooks.EditTextShadow);
    } else if (S == QLatin1String("Box Shadow...")) {
        result = run(hooks.EditBoxShadow);
    } else if (S == QLatin1String("Gradient...")) {
        result = run(hooks.EditCssGradient);
    } else if (S == QLatin1String("Choose Color...")) {
        // After "name:" with the next declaration on the line nothing is replaced.
        const TNearText &near = FForm.CodeData().NearSelection();
        const QString &text = near.Text;
        qsizetype i = near.Local(ACWordStart - 1);
        while (i >= 0 && i < text.size() && !QStringLiteral("\r,:;{}").contains(text.at(i)))
            ++i;
        if (i >= 0 && i < text.size() && text.at(i) == u':') {
            ACWordLength = 0;
            value.clear();
        }
        result = run(hooks.PickColor);
    } else {
        // The order matters: the position in this list is also the index into CSSNumberUnits.
        static const QStringList unitTypes = {
            QStringLiteral("Number..."),     QStringLiteral("Length..."),
            QStringLiteral("Time..."),       QStringLiteral("Angle..."),
            QStringLiteral("Frequency..."),  QStringLiteral("Resolution..."),
            QStringLiteral("Semitones..."),  QStringLiteral("Decibel..."),
            QStringLiteral("Flex factor...")};
        const qsizetype unit = unitTypes.indexOf(S);
        if (S == QLatin1String("Percentage...") || unit >= 0) {
            // "Number..." has index 0 and gives mode 0 without units, "Time..." has index 2 and
            // gives mode 1 with the units stored at 2, and "Percentage..." is not in the list and
            // gives mode 2.
            const int mode = unit == 0 ? 0 : (unit > 0 ? 1 : 2);
            const QStringList units = unit > 0 ? CSSNumberUnits[size_t(unit)] : QStringList();
            QString edited = value;
            if (hooks.EditNumberValue && hooks.EditNumberValue(edited, mode, units))
                result = edited;
        } else {
            result = S;
        }
    }
    if (!result) {
        // A cancelled dialog changes nothing in the document.
        FChooserCancelled = true;
        // The caller must look at FChooserCancelled, since an empty string could also be a chosen
        // value.
        return {};
    }
    return *result;
}

// Takes the marks out of the entry, lets a plug-in change it, adds what its place needs and sets
// the range it replaces. The order counts: marks can change ACType, and a dialog can change the
// length of the word.
void TDocCompletion::EditorBeforeInsertPopup(QString &S)
{
    // Lets AfterKeyUp recognise the Enter that accepted the entry, so its release does not open a
    // list for a new line.
    FlagAfterPopup = true;
    FChooserCancelled = false;
    const QString hint = takeBlock(S, QStringLiteral("#HINTSTART#"), QStringLiteral("#HINTEND#"));
    takeBlock(S, QStringLiteral("#DOCSTART#"), QStringLiteral("#DOCEND#"));
    ACItemType = takeBlock(S, QStringLiteral("#ITEMTYPESTART#"), QStringLiteral("#ITEMTYPEEND#"));
    if (!foundation::Options.Settings.AutoComplete) {
        // Inserted where the editor stands, replacing only what was typed since.
        return;
    }
    // Marks an attribute without a value of its own; type 5 then writes the name as its value too.
    if (S.startsWith(QLatin1String("#bool#"))) {
        S.remove(0, 6);
        if (ACType == 1)
            ACType = 5;
    }
    // Type 40 inserts the bare name, without "=" and quotes.
    if (S.startsWith(QLatin1String("#noex#"))) {
        S.remove(0, 6);
        if (ACType == 1)
            ACType = 40;
    }

    if (const auto &fire = CompletionPluginHooks().FireAutoCompleteInsert) {
        bool handled = false;
        fire(&FForm, ACType, ListItemAtCursorAC, S, ACWordStart, ACWordLength, ACLineOffset,
             handled);
        // Type 101 has no case below, so the plug-in's text stays as it is; after the insertion
        // the caret still moves one place back.
        if (handled)
            ACType = 101;
    }

    const bool closingTags = foundation::Options.HTML.AutoComplete;
    // The type of the place decides what is added around the entry and which step follows.
    switch (ACType) {
    case 6:
    case 9:
        // "color" becomes "color: ", and the list of its values opens next.
        ActionAfterAC = TACAction::acaDisplayAC;
        S += QStringLiteral(": ");
        break;
    case 7:
        ActionAfterAC = TACAction::acaReject;
        S = RunValueChooser(S, 1);
        // A value of type 7 ends its declaration, so "red" becomes "red;". A cancelled dialog must
        // not leave a lone ";".
        if (!FChooserCancelled)
            S += u';';
        break;
    case 8:
    case 50:
        ActionAfterAC = TACAction::acaReject;
        S = RunValueChooser(S, 1);
        break;
    case 1:
        // "href" becomes href="" with the caret between the quotes, and the list of values opens
        // there.
        ActionAfterAC = TACAction::acaDisplayAC;
        S += QStringLiteral("=\"\"");
        break;
    case 5:
        ActionAfterAC = TACAction::acaReject;
        // "disabled" becomes disabled="disabled".
        S = S + QStringLiteral("=\"") + S + u'"';
        break;
    case 40:
        ActionAfterAC = TACAction::acaReject;
        break;
    case 4:
        // Set for a tag list of kind 4: the name only needs its end, so "div" becomes "div>".
        if (ACType0 == 4) {
            ActionAfterAC = TACAction::acaReject;
            S += u'>';
        } else {
            ActionAfterAC = closingTags ? TACAction::acaAddClosing : TACAction::acaReject;
            S = RunValueChooser(S, 2);
        }
        break;
    case 3:
        ActionAfterAC = TACAction::acaReject;
        S = RunValueChooser(S, 2);
        if (!FChooserCancelled)
            S += u'=';
        break;
    case 2:
        ActionAfterAC = TACAction::acaReject;
        S = RunValueChooser(S, 2);
        // The quotes are added here, so "left" goes in as a quoted value.
        if (!FChooserCancelled)
            S = u'"' + S + u'"';
        break;
    case 0:
        ActionAfterAC = TACAction::acaReject;
        S = RunValueChooser(S, 2);
        break;
    case 99:
        if (const auto &expand = PluginHooks().ExpandSnippetPrompts) {
            bool cancelled = false;
            const QString expanded = expand(S, cancelled);
            // A cancelled prompt puts back the word typed for the template, without
            // the line break the template list's text carries after it.
            if (cancelled)
                S = CurrentTemplateString.trimmed().isEmpty() ? QStringLiteral(" ")
                                                              : CurrentTemplateString.trimmed();
            else
                S = expanded;
        }
        break;
    default:
        break;
    }
    // The hint taken out of the entry is kept only when a parameter hint is the next step.
    if (ActionAfterAC == TACAction::acaHint)
        HintCache = hint;
    if (FChooserCancelled) {
        // Nothing replaced, nothing inserted: the document stays as it was.
        const QPoint caret = FEditor.CurrentPosition();
        FEditor.SetAutoCompletePos(caret);
        FEditor.SetAutoCompletePosEnd(caret);
        S.clear();
        ActionAfterAC = TACAction::acaReject;
        return;
    }
    // The listed types replace even with a word length of 0, because characters typed while the
    // list was open must go too. Types -1, 99 and 101 replace only when there was a word.
    const bool replaces =
        (ACType >= 0 && ACType <= 9) || ACType == 40 || ACType == 50 || ACWordLength > 0;
    if (replaces)
        replaceWord();
    // Fills the gap between the end of the line and a caret standing beyond it.
    if (ACLineOffset > 0)
        S.prepend(QString(ACLineOffset, u' '));
    ACSetCaretFlag = ACType > 0;
}

// Sets the range the editor replaces with the entry: the word of the request and what was typed
// since.
void TDocCompletion::replaceWord()
{
    // What was typed while the list was open belongs to the word as well.
    const int opened = FEditor.TextPointToPos(FEditor.AutoCompletePos());
    const int now = FEditor.TextPointToPos(FEditor.AutoCompletePosEnd());
    const int typed = std::max(0, now - opened);
    const int start = std::max(0, ACWordStart - 1);
    // With ACWordStart 11, a word of 2 and 3 characters typed since, start is 10 and end is 15.
    int end = start + ACWordLength + typed;
    // Never past the caret's line: the word is on it.
    const QPoint startPoint = FEditor.PosToTextPoint(start);
    QPoint endPoint = FEditor.PosToTextPoint(end);
    // An end that falls on a later line is drawn back to the end of the first, so no line break is
    // removed.
    if (endPoint.y() != startPoint.y())
        endPoint = QPoint(FEditor.Lines()->LineLength(startPoint.y()), startPoint.y());
    FEditor.SetAutoCompletePos(startPoint);
    FEditor.SetAutoCompletePosEnd(endPoint);
}

// Runs once the text is in the document: places the caret, then starts the next list if one is
// due.
void TDocCompletion::EditorAfterInsertPopup()
{
    if (ACSetCaretFlag) {
        // Cleared at once, so the caret moves for one insertion only.
        ACSetCaretFlag = false;
        if (ACType == 1 || ACType == 101) {
            // One step back from the end of href="" stands between the quotes. At column 0 there
            // is nothing to step over.
            const QPoint caret = FEditor.CurrentPosition();
            if (caret.x() > 0)
                FEditor.SetCurrentPosition(QPoint(caret.x() - 1, caret.y()));
        }
    }
    if (ActionAfterAC == TACAction::acaDisplayAC) {
        // Reset before the delayed request, so the key release does not ask for the same list
        // again. The editor is the timer's context, so the call is dropped if the editor is gone
        // by then.
        ActionAfterAC = TACAction::acaReject;
        // Once the popup is gone: the list of the next step (values after a name).
        QTimer::singleShot(0, &FEditor, [e = &FEditor] { e->ExecAutoComplete(QChar(u' ')); });
    } else if (ActionAfterAC == TACAction::acaAddClosing) {
        ActionAfterAC = TACAction::acaReject;
    }
}

// Runs after each key release the filter passes on: updates or shows the parameter hint, then
// opens a list that is due. Enter asks for the list of a new line.
void TDocCompletion::AfterKeyUp(bool Enter)
{
    if (FForm.FlagClosed)
        return;
    // Kept because showing the hint changes ActionAfterAC; the same Enter must not open a list on
    // top of the hint.
    const TACAction was = ActionAfterAC;
    if (FEditor.PopupHint()->Visible()) {
        RefreshParameterHint();
    } else if (ActionAfterAC == TACAction::acaHint) {
        ActionAfterAC = TACAction::acaNoRestriction;
        ShowParameterHint();
    }
    if (ActionAfterAC == TACAction::acaDisplayAC) {
        ActionAfterAC = TACAction::acaReject;
        FEditor.ExecAutoComplete(QChar(u' '));
    } else if (Enter && was != TACAction::acaHint && !FlagAfterPopup && !IsCompletionActive()) {
        // The list a new line offers (properties inside a rule).
        FEditor.ExecAutoComplete(QChar(u'\n'));
    }
    if (ActionAfterAC == TACAction::acaAddClosing)
        ActionAfterAC = TACAction::acaReject;
    // The mark covers one release; the next Enter counts as a new line again.
    FlagAfterPopup = false;
}

// The counterpart for an entry accepted with the mouse: the same hint and list steps, but no list
// for a new line.
void TDocCompletion::AfterMouseUp()
{
    if (FForm.FlagClosed)
        return;
    if (FEditor.PopupHint()->Visible())
        RefreshParameterHint();
    else if (ActionAfterAC == TACAction::acaHint) {
        // Set before the hint is requested, so the next release does not request it once more.
        ActionAfterAC = TACAction::acaNoRestriction;
        ShowParameterHint();
    }
    if (ActionAfterAC == TACAction::acaReject)
        return;
    if (ActionAfterAC == TACAction::acaDisplayAC) {
        ActionAfterAC = TACAction::acaReject;
        FEditor.ExecAutoComplete(QChar(u' '));
    } else if (ActionAfterAC == TACAction::acaAddClosing) {
        ActionAfterAC = TACAction::acaReject;
    }
    FlagAfterPopup = false;
}

// --- parameter hints -------------------------------------------------------------------

void TDocCompletion::EditorDisplayHint(QString &S, QChar Key, bool &AllowPopup)
{
    FForm.WeakHint = false;
    QString word;
    const int language = int(FForm.GetCodeData(word, false));
    // The plug-in comes first; the document's own functions are used only if it refuses or leaves
    // the text empty.
    if (const auto &fire = CompletionPluginHooks().FireShowHint)
        fire(&FForm, language, S, Key, AllowPopup);
    // Without a plug-in's hint: the signature of a function the document defines.
    if ((!AllowPopup || S.isEmpty()) && (language == 4 || language == 6) &&
        (Key == u'(' || Key == u',' || Key == u' ')) {
        const TEditorLangView view(FEditor, FForm.CodeData().NearSelection());
        // A space counts only where an argument starts ("f(a, " typed quickly).
        if (Key == u' ') {
            const QString &text = view.text();
            // Starts at the character before the caret; the caret may lie behind the end of the
            // view's text.
            int i = std::min<int>(view.selStart(), int(text.size())) - 1;
            while (i >= 0 && (text.at(i) == u' ' || text.at(i) == u'\t'))
                --i;
            // In "f(a, " the walk ends on the comma and the hint goes on; in "f(a b " it ends on
            // "b", and the answer stays as it was.
            if (i < 0 || (text.at(i) != u',' && text.at(i) != u'('))
                return;
        }
        S = ScriptParameterHint(view.text(), view.selStart(), language == 6,
                                FForm.DocType == dtHTML || FForm.DocType == dtPHP, FForm.FName);
        // No known signature at the caret means no popup.
        AllowPopup = !S.isEmpty();
    }
}

// A visible hint is closed before the new request, whose "(" is one of the keys EditorDisplayHint
// answers.
void TDocCompletion::ShowParameterHint()
{
    if (FEditor.PopupHint()->Visible())
        FEditor.HidePopupHint();
    FEditor.ExecAutoCompleteNow(QChar(u'('));
}

// Keeps an open hint in step with the caret: moves it off the caret, then builds its text anew and
// closes, renews or relabels it.
void TDocCompletion::RefreshParameterHint()
{
    editor::TEasyHint *hint = FEditor.PopupHint();
    if (FForm.FlagClosed || !hint->Visible())
        return;
    // In screen coordinates, to be compared with the hint's rectangle.
    const QPoint caret = FEditor.mapToGlobal(FEditor.TextToPixelPoint(FEditor.CurrentPosition()));
    const int lineHeight = FEditor.fontMetrics().height() + 1;
    if (hint->HintRect().contains(caret)) {
        // Out of the caret's way: one line below it.
        const QRect r = hint->HintRect();
        hint->ActivateHintAtPos(QPoint(r.left(), caret.y() + lineHeight), hint->Caption());
    }
    QString word;
    const int language = int(FForm.GetCodeData(word, false));
    // In other languages the hint stays as it is.
    if (language != 1 && language != 4 && language != 6 && language != 8 && language != 9)
        return;
    QString text;
    bool show = true;
    // Called directly with a comma, as if the caret had just reached an argument; text and show
    // carry the answer back.
    EditorDisplayHint(text, QChar(u','), show);
    if (!show || text.isEmpty()) {
        FEditor.HidePopupHint();
    } else if (hint->GetMode() == editor::ehwmColor) {
        // A hint in this mode is not relabelled but closed and requested again.
        FEditor.HidePopupHint();
        FEditor.ExecAutoCompleteNow(QChar(u'('));
    } else if (text != hint->Caption()) {
        // Only a changed text is set, so moving within the same argument leaves the hint alone.
        hint->SetCaption(text);
    }
}

// Can be called for a form that is closing or has no editor; nothing happens then.
void RequestCompletionAtCaret(TChildForm &Form)
{
    if (!Form.FlagClosed && Form.Editor)
        Form.Completion().RequestAtCaret();
}

// Asks the editor directly, so a form without an editor simply answers false.
bool IsCompletionActive(const TChildForm &Form)
{
    return Form.Editor && Form.Editor->PopupWindowVisible();
}

} // namespace documents
