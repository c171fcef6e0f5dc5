/*
 * Runs a tag dialog supplied as a callback and applies its answer to the document.
 * ExecuteTagDialog calls CallTagDialog, which gathers the editor state, options and paths into one
 * input record, invokes the callback and copies its output into a TReceivedData; the returned code
 * then picks the edit to make. Settings travel inside that input as a single string of escaped
 * "name=value;" pairs, which the config functions here build and read. Editor and document work
 * goes through service hooks, nearly all tested before the call, so an unset hook skips its step
 * or yields a fallback.
 */
#include "foundation/mz_tagdialogs.h"

#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/services.h"

#include <QCoreApplication>

namespace foundation {

namespace {

// Escapes the two delimiters and the percent sign itself, so decoding is exact: "a;b%" becomes
// "a%3Bb%25".
QString encodeConfigPart(const QString &S)
{
    QString out;
    out.reserve(S.size());
    for (QChar c : S) {
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char(';'))
            out += QLatin1String("%3B");
        else if (c == QLatin1Char('='))
            out += QLatin1String("%3D");
        else
            out += c;
    }
    return out;
}

// Decodes in one pass from left to right and never rescans its output, so "%253B" gives the text
// "%3B" and not ";". A percent sign before any other code is copied as it stands.
QString decodeConfigPart(const QString &S)
{
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        // Two characters must follow the percent sign: "%3B" passes at i = 0 since 2 < 3, while a
        // trailing "%3" is kept literally.
        if (S.at(i) == QLatin1Char('%') && i + 2 < S.size()) {
            const QStringView code = QStringView(S).mid(i + 1, 2);
            if (code.compare(QLatin1String("25"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('%');
                i += 2;
                continue;
            }
            if (code.compare(QLatin1String("3B"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char(';');
                i += 2;
                continue;
            }
            if (code.compare(QLatin1String("3D"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('=');
                i += 2;
                continue;
            }
        }
        out += S.at(i);
    }
    return out;
}

} // namespace

// Adds the pair without looking for an earlier one of the same name; GetConfigValue returns the
// first match, so a repeated name does not override.
void AppendConfigValue(QString &Text, const QString &Name, const QString &Value)
{
    Text += encodeConfigPart(Name) + QLatin1Char('=') + encodeConfigPart(Value) + QLatin1Char(';');
}

QList<QPair<QString, QString>> ParseConfigString(const QString &Text)
{
    QList<QPair<QString, QString>> entries;
    // Splitting comes before decoding, otherwise an escaped ";" or "=" inside a value would cut
    // it.
    for (const QString &entry : Text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0)
            entries.append({decodeConfigPart(entry), QString()});
        else
            entries.append({decodeConfigPart(entry.left(eq)), decodeConfigPart(entry.mid(eq + 1))});
    }
    return entries;
}

QString GetConfigValue(const QString &Text, const QString &Name)
{
    // Keys compare in any case; a last pair without its ";" was cut short
    // and counts as absent. The value keeps the case it was written in.
    const qsizetype end = Text.lastIndexOf(QLatin1Char(';'));
    // For "A=1;B=2" the last ";" is at 3, so only "A=1;" is parsed and B is not found; with no ";"
    // nothing is parsed.
    for (const auto &entry : ParseConfigString(Text.left(end < 0 ? 0 : end + 1)))
        if (entry.first.compare(Name, Qt::CaseInsensitive) == 0)
            return entry.second;
    return QString();
}

qint32 CallTagDialog(const TTagDialogFunc &DialogFunc, qint32 Mode, const QString &Data,
                     TReceivedData &Received)
{
    TDocumentServices &docs = DocumentServices();
    TChildFormServices &forms = ChildFormServices();
    TGetAppData get;
    TSetAppData set;

    // With no active editor the four editor fields keep their initial values.
    if (TActiveEditorAccess *editor = forms.GetEditor ? forms.GetEditor() : nullptr) {
        get.EditorSelText = editor->SelText();
        get.EditorText = editor->Text();
        get.EditorSelStart = editor->SelStart();
        get.EditorSelLength = editor->SelLength();
    }

    const QString dataDir = GetExeDir() + QStringLiteral("data/");
    const QString htmlSpec =
        docs.GetCurrentHtmlSpec ? docs.GetCurrentHtmlSpec() : Options.HTML.HTMLSpec;
    QString config;
    AppendConfigValue(config, QStringLiteral("HTMLSpec"),
                      dataDir + QStringLiteral("mldefs/") + htmlSpec + QStringLiteral(".ini"));
    AppendConfigValue(config, QStringLiteral("CSSSpec"),
                      dataDir + QStringLiteral("cssdefs/") + Options.CSS.CSSSpec +
                          QStringLiteral(".ini"));
    AppendConfigValue(config, QStringLiteral("strURLHelp"), ProductURLs.strURLHelp);
    AppendConfigValue(config, QStringLiteral("FOLDER_SETTINGS"), AppFolders.SettingsFolder);
    AppendConfigValue(config, QStringLiteral("loCSSRuleFormat"),
                      QString::number(Options.CSS.RuleFormat));
    // Mode 1 reaches the dialog as mode 0 plus a DoingReplace entry, so this must run before the
    // config string and Mode are stored in the input.
    if (Mode == 1) {
        AppendConfigValue(config, QStringLiteral("DoingReplace"), QStringLiteral("true"));
        Mode = 0;
    }

    get.ConfigString = config;
    get.sData = Data;
    get.iData = Mode;
    get.DocFileName = docs.GetActiveFileName ? docs.GetActiveFileName() : QString();
    get.CodeIndent =
        ShellServices().GetIndentText ? ShellServices().GetIndentText() : QStringLiteral("\t");
    get.DocIsXHTML = docs.UseXhtmlSyntax ? docs.UseXhtmlSyntax() : false;
    int major = 0, minor = 0, release = 0, build = 0;
    GetFileVersionNumbers(major, minor, release, build);
    get.V1 = major;
    get.V2 = minor;
    get.Language = forms.GetInterfaceLanguage ? forms.GetInterfaceLanguage() : QString();
    get.BrowsePath = forms.GetAssetsBrowseDir ? forms.GetAssetsBrowseDir() : QString();

    // Both records are locals, so their addresses are valid only during this call.
    const qint32 code = DialogFunc ? DialogFunc(QCoreApplication::instance(), &get, &set) : 0;

    // The results are copied whatever the code is, and a changed browse folder is kept even when
    // the dialog was cancelled.
    Received.TextA = set.TextBuffA;
    Received.TextB = set.TextBuffB;
    Received.TextC = set.TextBuffC;
    Received.CodeA = set.CodeA;
    Received.CodeB = set.CodeB;
    if (!set.BrowseDir.isEmpty() && forms.SetAssetsBrowseDir)
        forms.SetAssetsBrowseDir(set.BrowseDir);
    return code;
}

namespace {

void replaceWholeText(const QString &Text)
{
    TChildFormServices &forms = ChildFormServices();
    TActiveEditorAccess *editor = forms.GetEditor ? forms.GetEditor() : nullptr;
    if (!editor)
        return;
    const int oldMode = editor->BlockSelMode();
    // The selection mode is switched only for the replacement; both the normal and the exception
    // path put the old one back.
    editor->SetBlockSelMode(kBlockSelModeBoth);
    try {
        editor->ClearAllBookmarks();
        editor->SelectAll();
        editor->SetSelText(Text);
    } catch (...) {
        editor->SetBlockSelMode(oldMode);
        throw;
    }
    editor->SetBlockSelMode(oldMode);
}

void refreshInspector()
{
    if (ChildFormServices().InvokeCodeFeatures)
        ChildFormServices().InvokeCodeFeatures(kCodeFeatureInspector);
}

} // namespace

// Returns false only for tdCancel. An unknown code, an unset hook or a missing editor changes no
// text but still gives true.
bool ExecuteTagDialog(const TTagDialogFunc &DialogFunc, qint32 Mode, const QString &Data)
{
    TReceivedData r;
    const qint32 code = CallTagDialog(DialogFunc, Mode, Data, r);
    TDocumentServices &docs = DocumentServices();
    switch (code) {
    case tdCancel:
        return false;
    case tdInsertMarkup:
        if (docs.InsertMarkup)
            docs.InsertMarkup(r.TextA);
        break;
    case tdWrapWithTags:
        if (docs.WrapWithTags)
            docs.WrapWithTags(r.TextA, r.TextB);
        break;
    case tdNewDocument:
        if (docs.NewDocument)
            docs.NewDocument(r.TextA, r.TextB, r.CodeA != 0);
        break;
    case tdReplaceText:
        replaceWholeText(r.TextA);
        break;
    case tdUpdateAttributes:
        if (docs.UpdateTagAttributes)
            docs.UpdateTagAttributes(r.TextA, r.TextB, true);
        refreshInspector();
        break;
    case tdUpdateAttributesAndContent:
        if (docs.UpdateTagAttributesAndContent)
            docs.UpdateTagAttributesAndContent(r.TextA, r.TextB, r.TextC);
        refreshInspector();
        break;
    default:
        break;
    }
    return true;
}

} // namespace foundation
