/*
 * Turns queued AI requests into one request body and sends it, showing the questions and files in
 * the chat panel on the way. DoAIRequestBatch is the entry: it has AssembleAIRequest build the
 * body from the history, the open document, the project and the queue, then updates the panel, and
 * sends last. The helpers before them build the pieces: display paths, text file blocks, image and
 * PDF parts, the system message and answers for unanswered tool calls. State is shared through the
 * global AI history, the request queue, the chat recorder and the list of sent files, which
 * assembly changes before anything is displayed.
 */
#include "ai/prompt/aiprompt.h"

#include "ai/conversation/aiconversation.h"
#include "ai/frontend/aifrontend.h"
#include "ai/models/aimodels.h"
#include "ai/models/aitools.h"
#include "ai/tools/aitoolbackend.h"
#include "foundation/constants.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "language/index/externalLibraryAPI_scanner.h"
#include "platform/ConfinedFile.h"
#include "platform/RegularFile.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/preferences/frmPreferences.h"
#include "shell/startup/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace ai {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The json type expects its strings in UTF-8, which is what toStdString produces, so text goes
// through here before it is stored in a json value.
std::string utf8(const QString &Text)
{
    return Text.toStdString();
}

// An empty root stays empty. Turned into "/", it would be a prefix of every absolute Unix path,
// and the prefix tests in DisplayPath would take any file as lying in the project.
QString withSlash(const QString &Root)
{
    if (Root.isEmpty() || Root.endsWith(u'/') || Root.endsWith(u'\\'))
        return Root;
    return Root + u'/';
}

QString normalSeparators(const QString &Path)
{
    QString p = Path;
    p.replace(u'\\', u'/');
    return p;
}

// The extension with its dot, in lower case, or nothing. The dot must come after the last
// separator of either kind: "/a.b/file" has its dot at 2 and its last slash at 4, so it has no
// extension, while "a.b/C.PNG" gives ".png". With neither dot nor slash both positions are -1 and
// the result is empty too.
QString lowerExt(const QString &Path)
{
    const qsizetype dot = Path.lastIndexOf(u'.');
    const qsizetype slash = qMax(Path.lastIndexOf(u'/'), Path.lastIndexOf(u'\\'));
    return dot > slash ? Path.mid(dot).toLower() : QString();
}

bool fileExists(const QString &Path)
{
    return QFileInfo(Path).isFile();
}

// The contents block of the given text files, with a block per file.
QString contentsBlock(const QStringList &Files, const QString &Root, QStringList *Refused)
{
    // One file a.txt holding "x" and a line break gives the lines "---", "a.txt", "---", "x", an
    // empty line and a closing "---". Images, PDF files and names that are no existing file are
    // passed over in silence; a file that exists but cannot be read as text leaves a line in
    // Refused. When nothing could be used the result is empty, without even the closing rule, and
    // BuildMultimodalContent relies on that.
    QString out;
    bool any = false;
    for (const QString &path : Files) {
        if (!fileExists(path) || IsImageOrPdfFile(path))
            continue;
        QString text, why;
        if (!ReadAttachmentText(path, text, why)) {
            if (Refused)
                *Refused << QStringLiteral("%1 was not sent: %2").arg(DisplayPath(path, Root), why);
            continue;
        }
        // The previous file's last line already ended with a line break, so this one makes the
        // empty line between two files.
        if (any)
            out += CRLF;
        out += QStringLiteral("---") + CRLF + DisplayPath(path, Root) + CRLF +
               QStringLiteral("---") + CRLF;
        // The file as lines, each with a CR LF after it.
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        // Splitting "x" plus a line break gives "x" and an empty last piece, which is no line of
        // the file and is dropped. Empty lines before it are kept, so a file ending in two breaks
        // still shows one empty line.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i == lines.size() - 1 && lines.at(i).isEmpty())
                break;
            out += lines.at(i) + CRLF;
        }
        any = true;
    }
    if (any)
        out += CRLF + QStringLiteral("---");
    return out;
}

// The path is stored beside the data so that the part can outlive its bytes: StripMultimodalData
// drops the data but keeps the path, and RefreshMultimodalContent reads the file again by it. PDF
// files get the part type "document", anything else "image", so callers pass only those two kinds.
json mediaPart(const QString &Path, const QByteArray &Base64)
{
    json source = json::object();
    source["type"] = "base64";
    source["media_type"] = utf8(AttachmentMediaType(Path));
    source["data"] = Base64.toStdString();
    source["path"] = utf8(Path);
    json part = json::object();
    part["type"] = IsPdfFile(Path) ? "document" : "image";
    part["source"] = std::move(source);
    return part;
}

// An image or PDF file a conversation names again (its parts keep the
// path): read beneath the tool root when it lies there, else beneath its own
// folder, no link followed. False when it is not such a file or cannot be
// read so.
bool readNamedMedia(const QString &Path, QByteArray &Bytes)
{
    // Cleared first, so a caller never finds bytes of an earlier file after a refusal. A relative
    // path is refused because it would depend on the process's current folder.
    Bytes.clear();
    if (!IsImageOrPdfFile(Path) || !QDir::isAbsolutePath(Path))
        return false;
    // When the tools are installed their answer is final: a failure there is not tried again by
    // the code below.
    if (const auto &read = AIToolBackend().ReadNamedMedia)
        return read(Path, Bytes, kMaxMediaAttachmentBytes);
    // Without the tools (they are installed by the agents' start-up): beneath
    // the project's folder, or the file's own.
    QString root;
    if (const std::optional<TAIProject> project = CurrentAIProject())
        root = project->RootFolder;
    const platform::ConfinedFolder folder(platform::confinementRootOf(root, Path));
    QString rel;
    // A path that cannot be expressed relative to the folder ends the attempt here, before any
    // read.
    return folder.relativeOf(Path, rel) &&
           bool(folder.readFile(rel, Bytes, kMaxMediaAttachmentBytes));
}

// Whether an item's files hold an image or PDF file to send as a part.
bool sendsMedia(const TAIRequestQueueItem &Item)
{
    // Bytes already read with the item count even when the file has since gone from the disk, just
    // as BuildMultimodalContent prefers them to a new read. Only without them must the file still
    // exist.
    for (const QString &f : Item.SendingFiles)
        if (IsImageOrPdfFile(f) && Item.SendingBytes.contains(f))
            return true;
    return HasImageOrPdfFiles(Item.SendingFiles);
}

// The active document's name as the model sees it: relative to the project when it lies in it, and
// with forward slashes. Remote names take their own conversion instead. Without an ActiveFileName
// callback the result comes from an empty name.
QString activeDisplayName(const std::optional<TAIProject> &Project)
{
    TAIDocumentAccess &d = DocumentAccess();
    QString s = d.ActiveFileName ? d.ActiveFileName() : QString();
    if (Project && !Project->RootFolder.isEmpty()) {
        const QString root = withSlash(Project->RootFolder);
        if (s.startsWith(root))
            s = s.mid(root.size());
    }
    if (foundation::IsFtpFileName(s))
        return foundation::GetRemoteOrLocalFileName(s);
    return normalSeparators(s);
}

// The document callbacks may be unset, so each is tested before its call. This test is the gate to
// the others: without it passing, neither the system message nor the request says anything of a
// document or a selection.
bool hasDocument()
{
    TAIDocumentAccess &d = DocumentAccess();
    return d.HasDocument && d.HasDocument();
}

// Actions that work on the selected code want whole lines, so their selection is extended to the
// start of its line. Writing, custom requests and tool results leave the user's selection as it
// is. DoAIRequestBatch uses the same test to decide whether the selected code is shown in the
// chat.
bool widensSelection(int Action)
{
    return Action != aiWrite && Action != aiCustom && Action != aiCustomFiles &&
           Action != aiToolResult;
}

QString openFilesList(int Max)
{
    TAIDocumentAccess &d = DocumentAccess();
    QStringList names = d.OpenFileNames ? d.OpenFileNames() : QStringList();
    if (names.size() > Max)
        names = names.mid(0, Max);
    return names.join(CRLF);
}

// The project root listed one level deep by the list_files tool, with its
// defaults narrowed for an overview. Without the tools (they are installed
// by the agents' start-up) the root's own entries are listed, beneath the
// root as the tools read it: a link is named, not followed.
QString projectListing(const TAIProject &Project)
{
    // The tool's text is returned as it comes; the sorting, limit and filters below apply only to
    // the listing made here.
    if (const auto &list = AIToolBackend().ListFiles)
        return list(QString(), QStringLiteral("*.*"), QString(), 5, false, 200, 1, false);
    const platform::ConfinedFolder root(Project.RootFolder);
    QList<platform::FolderEntry> entries;
    root.listFolder(QString(), entries);
    // Sorted so that the same folder gives the same text each time and the cut at 200 falls at the
    // same place. The comparison is by character code, so capitals come before small letters.
    std::sort(entries.begin(), entries.end(),
              [](const platform::FolderEntry &A, const platform::FolderEntry &B) {
                  return A.name < B.name;
              });
    QStringList lines;
    for (const platform::FolderEntry &e : entries) {
        // Only kept entries count towards the 200, so excluded ones do not use up the room.
        if (lines.size() >= 200)
            break;
        // The filters are wildcards matched against the entry's bare name, so one written with a
        // folder in it matches nothing at this level. Empty filters are skipped.
        bool excluded = false;
        for (const QString &filter : Project.ExcludeFilters)
            if (!filter.isEmpty() && QDir::match(QStringList{filter}, e.name))
                excluded = true;
        if (!excluded)
            lines << (e.kind == platform::EntryKind::Folder ? e.name + u'/' : e.name);
    }
    return QStringLiteral("# Files in ") + QStringLiteral("/") + CRLF + lines.join(CRLF);
}

} // namespace

// ---- Pieces ----------------------------------------------------------------------

QString LimitSelectionText(const QString &Text)
{
    // A text of exactly the limit passes unchanged. A longer one is cut and followed by a note
    // with both lengths, so the model knows it sees only the beginning. The result is thus
    // slightly longer than kMaxSelectionChars.
    if (Text.size() <= kMaxSelectionChars)
        return Text;
    return Text.left(kMaxSelectionChars) + CRLF +
           QStringLiteral("[Selection truncated from %1 to %2 characters]")
               .arg(Text.size())
               .arg(kMaxSelectionChars);
}

QString DisplayPath(const QString &Path, const QString &Root)
{
    // Paths compare as the file system does: case matters.
    const QString path = normalSeparators(Path);
    // The closing slash keeps a sibling folder from matching: with the root "/home/app",
    // "/home/app/src/a.c" becomes "src/a.c", but "/home/app2/b.c" does not start with "/home/app/"
    // and is shown as "b.c".
    const QString root = withSlash(normalSeparators(Root));
    if (!root.isEmpty() && path.startsWith(root))
        return path.mid(root.size());
    // Outside the root only the file's name is shown, not the folders of the user's machine.
    // Without any slash lastIndexOf gives -1, so the whole text is returned.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// One "- path" line per file that exists; the others are left out without notice.
// AssembleAIRequest uses it for compress requests, which name the attached files instead of
// carrying their contents.
QString BuildFileNameList(const QStringList &Files, const QString &Root)
{
    QStringList lines;
    for (const QString &f : Files)
        if (fileExists(f))
            lines << QStringLiteral("- ") + DisplayPath(f, Root);
    return lines.join(CRLF);
}

// Reads a file as text for the model, or returns false with Why set to a phrase that completes
// "was not sent:". It refuses files that cannot be opened as regular files, that are too large or
// that look binary. An empty file is accepted and gives empty text. Text is empty after any
// failure.
bool ReadAttachmentText(const QString &Path, QString &Text, QString &Why)
{
    Text.clear();
    QFile file(Path);
    if (!platform::openRegularForReading(file, &Why))
        return false;
    if (file.size() > kMaxAttachmentBytes) {
        Why = QStringLiteral("it is larger than %1 MB").arg(kMaxAttachmentBytes / (1024 * 1024));
        return false;
    }
    // One byte more than the limit is asked for, because the size tested above can be out of date:
    // a file that grew in the meantime yields that extra byte and is refused instead of being sent
    // cut off.
    const QByteArray bytes = file.read(kMaxAttachmentBytes + 1);
    if (bytes.size() > kMaxAttachmentBytes) {
        Why = QStringLiteral("it is larger than %1 MB").arg(kMaxAttachmentBytes / (1024 * 1024));
        return false;
    }
    // Text in UTF-16 is full of zero bytes, so a file with either of its byte order marks skips
    // the binary test. Without a mark, plain English text in UTF-16 is taken for binary.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    // A zero byte never stands in text of a byte encoding; other control
    // bytes in quantity mean the same.
    if (!utf16) {
        qsizetype control = 0;
        for (const char c : bytes) {
            const uchar u = uchar(c);
            if (u == 0) {
                // Counting the whole file as control bytes makes the test below succeed whatever
                // the size, so one zero byte is enough and the rest need not be scanned.
                control = bytes.size();
                break;
            }
            if (u < 32 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1B)
                ++control;
        }
        // Binary means more than one byte in twenty is a control byte. In a file of 100 bytes, 5
        // give 100 > 100 and pass, while 6 give 120 > 100 and refuse it. Tab, line breaks, form
        // feed and escape are not counted, so terminal output with colour codes stays text.
        if (control > 0 && control * 20 > bytes.size()) {
            Why = QStringLiteral("it is a binary file");
            return false;
        }
    }
    const foundation::TEncoding *encoding = nullptr;
    bool detected = false;
    Text = foundation::DecodeTextBytes(bytes, encoding, detected, true, foundation::AnsiCodePage());
    return true;
}

QString BuildFileContentsBlock(const QStringList &Files, const QString &Root, QStringList *Refused)
{
    return contentsBlock(Files, Root, Refused);
}

// Decided by the extension alone; the contents are not looked at. AttachmentMediaType must know
// each extension listed here, or the part would go out as a plain byte stream.
bool IsImageFile(const QString &Path)
{
    static const QStringList exts = {".png", ".jpg", ".jpeg", ".gif", ".webp"};
    return exts.contains(lowerExt(Path));
}

bool IsPdfFile(const QString &Path)
{
    return lowerExt(Path) == u".pdf";
}

bool IsImageOrPdfFile(const QString &Path)
{
    return IsImageFile(Path) || IsPdfFile(Path);
}

// Does not ask whether the files exist, unlike HasImageOrPdfFiles. AssembleAIRequest uses that one
// to decide whether parts are needed and this one to choose the files for them.
QStringList MediaFilesOf(const QStringList &Files)
{
    QStringList media;
    for (const QString &f : Files)
        if (IsImageOrPdfFile(f))
            media << f;
    return media;
}

bool HasImageOrPdfFiles(const QStringList &Files)
{
    for (const QString &f : Files)
        if (IsImageOrPdfFile(f) && fileExists(f))
            return true;
    return false;
}

// Empty when the file cannot be opened as a regular file or is larger than the media limit. The
// size is tested before reading, so an oversized file is not loaded first.
QString FileToBase64(const QString &Path)
{
    QFile file(Path);
    if (!platform::openRegularForReading(file) || file.size() > kMaxMediaAttachmentBytes)
        return QString();
    return QString::fromLatin1(file.readAll().toBase64());
}

QString AttachmentMediaType(const QString &Path)
{
    const QString ext = lowerExt(Path);
    if (ext == u".png")
        return QStringLiteral("image/png");
    if (ext == u".jpg" || ext == u".jpeg")
        return QStringLiteral("image/jpeg");
    if (ext == u".gif")
        return QStringLiteral("image/gif");
    if (ext == u".webp")
        return QStringLiteral("image/webp");
    if (ext == u".pdf")
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

json BuildMultimodalContent(const QStringList &Files, const QString &Text, const QString &Root,
                            QStringList *Refused, const TAttachedBytes &Read)
{
    // Builds a message's content as a list of parts: first the images and PDF files in the given
    // order, then at most one text part with the text files' block, an empty line and Text. With
    // nothing to send the list is empty. Text files that could not be read are reported through
    // Refused.
    json parts = json::array();
    QStringList others;
    for (const QString &f : Files) {
        // Bytes that came with the request win over the disk: the file is not read again, and it
        // may even be gone by now.
        if (IsImageOrPdfFile(f) && Read.contains(f)) {
            parts.push_back(mediaPart(f, Read.value(f).toBase64()));
            continue;
        }
        if (!fileExists(f))
            continue;
        // The user's own choice of file, read by its name.
        if (IsImageOrPdfFile(f))
            parts.push_back(mediaPart(f, FileToBase64(f).toLatin1()));
        else
            others << f;
    }
    const QString block = contentsBlock(others, Root, Refused);
    if (block.isEmpty() && Text.isEmpty())
        return parts;
    json text = json::object();
    text["type"] = "text";
    text["text"] = utf8(block.isEmpty()  ? Text
                        : Text.isEmpty() ? block
                                         : block + CRLF + CRLF + Text);
    parts.push_back(std::move(text));
    return parts;
}

// A cheap test on the raw text, run on each message without image or PDF attachments, to spare
// parsing all of them. The pattern allows one optional space after the colon, so both compact and
// spaced JSON match. Ordinary text that happens to match does no harm, since
// RefreshMultimodalContent returns nothing for what is not a JSON array.
bool IsMultimodalContent(const QString &Text)
{
    const QString t = Text.trimmed();
    if (t.size() < 10 || !t.startsWith(u'['))
        return false;
    static const QRegularExpression re(QStringLiteral("\"type\": ?\"(image|document)\""));
    return re.match(t).hasMatch();
}

std::optional<json> RefreshMultimodalContent(const QString &Text)
{
    // Rebuilds a stored list of parts for sending, with media read anew from their paths. No value
    // means the text is not a JSON array, and the caller then sends the message as plain text.
    const std::optional<json> parsed = ParseJson(Text.toUtf8());
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    json out = json::array();
    for (const json &e : *parsed) {
        const QString type =
            e.is_object() && e.contains("type") ? JsonToQString(e["type"]) : QString();
        // Text parts, unknown parts and media without a source pass through unchanged.
        if ((type != u"image" && type != u"document") || !e.contains("source")) {
            out.push_back(e);
            continue;
        }
        const json &source = e["source"];
        const QString path = source.is_object() && source.contains("path")
                                 ? JsonToQString(source["path"])
                                 : QString();
        // The name comes back from the conversation, not from the user's
        // choice: it is read beneath the tool root (or its own folder) with
        // no link followed, and the part keeps what it holds otherwise.
        QByteArray bytes;
        if (!path.isEmpty() && readNamedMedia(path, bytes)) {
            json part = mediaPart(path, bytes.toBase64());
            // The stored type is kept in place of the one mediaPart derives from the extension, so
            // a refreshed part has the kind the conversation gave it.
            part["type"] = utf8(type);
            out.push_back(std::move(part));
        } else if (source.is_object() && source.contains("data") &&
                   !JsonToQString(source["data"]).isEmpty()) {
            // The file could not be read, but the part still holds its old data and goes as it
            // was. A part with neither a readable file nor data is left out altogether, as it
            // would have nothing to show the model.
            out.push_back(e);
        }
    }
    return out;
}

// Takes the bulky base64 data out of a list of parts but leaves type, media type and path, so
// RefreshMultimodalContent can fill it again while the file can still be read. Text that is not a
// JSON array comes back untouched, so this can be called on any message content.
QString StripMultimodalData(const QString &Text)
{
    const std::optional<json> parsed = ParseJson(Text.toUtf8());
    if (!parsed || !parsed->is_array())
        return Text;
    json out = json::array();
    for (const json &e : *parsed) {
        const QString type =
            e.is_object() && e.contains("type") ? JsonToQString(e["type"]) : QString();
        if ((type != u"image" && type != u"document") || !e.contains("source") ||
            !e["source"].is_object()) {
            out.push_back(e);
            continue;
        }
        const json &source = e["source"];
        // The source is built anew from the fields to keep, not copied and trimmed, so fields
        // other than these are dropped along with the data.
        json s = json::object();
        s["type"] = "base64";
        if (source.contains("media_type"))
            s["media_type"] = source["media_type"];
        if (source.contains("path"))
            s["path"] = source["path"];
        json part = json::object();
        part["type"] = e["type"];
        part["source"] = std::move(s);
        out.push_back(std::move(part));
    }
    return QString::fromLatin1(WriteJson(out));
}

// Any other value, the empty one included, means no. A request without an analysis therefore asks
// for no context by this test.
bool MetaNeedsContext(const QString &Value)
{
    return Value == u"essential" || Value == u"might_help";
}

// The code is an index into the table, so the order of the names is part of its meaning and a new
// language belongs at the end. Code 0 and codes outside the table give an empty name, which
// callers read as unknown.
QString CodeLanguageName(int Code)
{
    static const QStringList names = {"",    "HTML", "XML",  "CSS",    "JavaScript", "WML",
                                      "PHP", "ASP",  "Ruby", "Smarty", "C#",         "Twig"};
    return Code > 0 && Code < names.size() ? names.at(Code) : QString();
}

// Indexed like CodeLanguageName but with a numbering of its own: PHP is 9 here and 6 there, so the
// two kinds of code must not be mixed.
QString DocTypeName(int DocType)
{
    static const QStringList names = {
        "",       "HTML",   "XML",           "CSS",      "JavaScript", "VBScript", "Perl", "Text",
        "WML",    "PHP",    "ASP",           "SQL",      "Ruby",       "ERuby",    "ASPX", "C#",
        "Smarty", "Python", "Apache Config", "Sass CSS", "Less CSS",   "Twig",     "SVG"};
    return DocType > 0 && DocType < names.size() ? names.at(DocType) : QString();
}

// ---- The system message -----------------------------------------------------------

QString BuildSystemPrompt(int Action, bool ToolsOffered, const TPromptMetaAnalysisResult &Meta,
                          const QString &ToolSchemas, const std::optional<TAIProject> &Project,
                          const QString &UserPrompt)
{
    // Builds the system message in order: role, reference contexts (editor, project, user), tool
    // rules or a notice that tools are off, and the answer format. With tools offered the editor
    // context is only the current file and the open tabs, as the model can look up the rest;
    // without them it is chosen by the question analysis in Meta. It may extend the editor's
    // selection as a side effect.
    const auto &opts = foundation::Options.Tools;
    QString text = QStringLiteral("You are a world class programmer level IDE agent working in ") +
                   QString::fromLatin1(shell::kApplicationTitle) +
                   QStringLiteral(" to assist with code and technical questions.");
    QString ide;
    QString sel;
    const QString qn = Meta.QuestionNature;
    // Two degrees of strictness follow from this. The file name and the note on a wrapped code
    // fragment need a question classed as programming; file type and language are also given when
    // there was no analysis. With an empty Meta and a PHP document open, the model learns type and
    // language but not the name.
    const bool qnOk = qn == u"programming_general" || qn == u"codebase_specific";
    if (hasDocument()) {
        TAIDocumentAccess &d = DocumentAccess();
        if (widensSelection(Action) && d.ExtendSelectionToLineStart)
            d.ExtendSelectionToLineStart();
        sel = LimitSelectionText(d.SelectedText ? d.SelectedText() : QString());
        const QString lang = CodeLanguageName(d.ActiveCodeData ? d.ActiveCodeData() : 0);
        const QString type = DocTypeName(d.ActiveDocType ? d.ActiveDocType() : 0);
        const QString full = d.ActiveFileName ? d.ActiveFileName() : QString();
        const QString name = QFileInfo(normalSeparators(full)).fileName();
        const QString s = activeDisplayName(Project);
        const bool remote = foundation::IsFtpFileName(full);
        if (ToolsOffered) {
            ide = CRLF + QStringLiteral("<IDE_Environment_Details>") + CRLF +
                  QStringLiteral("# Current file name") + CRLF + s +
                  (remote ? QStringLiteral(" (remote FTP - tools cannot access)") : QString()) +
                  CRLF + CRLF + QStringLiteral("# Open tabs") + CRLF + openFilesList(500) + CRLF +
                  QStringLiteral("</IDE_Environment_Details>") + CRLF;
        } else {
            const bool qnOkOrEmpty = qnOk || qn.isEmpty();
            if (!name.isEmpty() && qnOk && MetaNeedsContext(Meta.CurrentFilenameNeeded))
                ide += CRLF + QStringLiteral("Current file name: ") + name;
            if (!type.isEmpty() && qnOkOrEmpty)
                ide += CRLF + QStringLiteral("Current file type: ") + type;
            const QString pl = Meta.ProgrammingLanguage;
            // The language at the cursor is left out when the analysis has already settled on one
            // language, so the message does not name two competing ones.
            if (!lang.isEmpty() && qnOkOrEmpty &&
                (pl == u"undetermined" || pl == u"multiple_languages" || pl.isEmpty()))
                ide += CRLF + QStringLiteral("Current language: ") + lang;
            const bool markupDoc = type == u"PHP" || type == u"HTML";
            const bool codeLang =
                lang == u"PHP" || lang == u"HTML" || lang == u"CSS" || lang == u"JavaScript";
            // PHP and HTML documents mix several languages, so the document type alone does not
            // tell which one surrounds the cursor or selection. At most one of the two notes is
            // given, and the one for inserting at the cursor goes first.
            if (Action == aiWrite && Meta.QuestionTask == u"write" && markupDoc && codeLang)
                ide += CRLF + QStringLiteral("Cursor is placed inside ") + lang +
                       QStringLiteral(" tags. If you return code snippet, prepare it for "
                                      "insertion at cursor.");
            else if (!sel.isEmpty() && qnOk && markupDoc && codeLang)
                ide += CRLF + QStringLiteral("The code fragment is wrapped in ") + lang +
                       QStringLiteral(" tags.");
            // A question about the editor itself gets its menus and settings
            // pages, so the answer names real commands.
            const QString asked = UserPrompt.toLower();
            // Only the first word of the application's title is looked for, in lower case like the
            // question, so the user need not write the full title to be understood.
            const QString product =
                QString::fromLatin1(shell::kApplicationTitle).section(u' ', 0, 0).toLower();
            if (qn == u"how_to_use_ide" || asked.contains(u"editor") || asked.contains(product)) {
                shell::TMirovel *main = shell::Mirovel();
                ide += CRLF + QStringLiteral("<main_menu>") + CRLF +
                       (main ? shell::GetMainMenuText(main->menuBar()) : QString()) + CRLF +
                       QStringLiteral("</main_menu>");
                ide += CRLF + QStringLiteral("<preferences_dialog_pages>") + CRLF +
                       shell::PreferencesPagesText() + CRLF +
                       QStringLiteral("</preferences_dialog_pages>");
            }
        }
    }
    // Project notes are left out for questions that have nothing to do with the code. The user's
    // own preferences, taken below, apply to every kind of question.
    const QString project = Project && qn != u"non_technical" && qn != u"how_to_use_ide"
                                ? Project->ProjectContext
                                : QString();
    const QString user = opts.AIUserContext;
    // The heading is written only when at least one context follows it. No line break is added
    // after the IDE_Context tag because each piece of ide begins with its own.
    if (!ide.isEmpty() || !project.isEmpty() || !user.isEmpty()) {
        text += CRLF + QStringLiteral("The following contexts are provided for reference:");
        if (!ide.isEmpty())
            text += CRLF + QStringLiteral("<IDE_Context>") + ide + QStringLiteral("</IDE_Context>");
        if (!project.isEmpty())
            text += CRLF + QStringLiteral("<Project_Context>") + project +
                    QStringLiteral("</Project_Context>");
        if (!user.isEmpty())
            text += CRLF + QStringLiteral("<User_Preferences>") + user +
                    QStringLiteral("</User_Preferences>");
        // The editor context needs no rule for its use, so this heading appears only with a
        // project or user context.
        if (!project.isEmpty() || !user.isEmpty()) {
            text += CRLF + QStringLiteral("Apply contexts appropriately:");
            if (!project.isEmpty())
                text +=
                    CRLF + QStringLiteral("* Project Context: for codebase/architecture queries");
            if (!user.isEmpty())
                text += CRLF + QStringLiteral("* User Preferences: always honor communication "
                                              "style; apply technical preferences for "
                                              "implementation tasks");
        }
    }
    const TToolPermissions perms = ToolPermissions();
    if (ToolsOffered && !ToolSchemas.isEmpty()) {
        text += CRLF + CRLF + QStringLiteral("Tool Usage:");
        text += CRLF + QStringLiteral("- Use tools immediately when task is clear - don't ask "
                                      "permission. Tools will show the \"would you like to\" "
                                      "request to user, so you don't.");
        text += CRLF + QStringLiteral("- For IDE functionality/settings questions, ALWAYS use "
                                      "ide_info tool - never guess");
        text += CRLF + QStringLiteral("- Continue using tools until task completion");
        if (!sel.isEmpty())
            text += CRLF + QStringLiteral("- Code selected: start with the selection, read files "
                                          "if broader context needed");
        // The reminder to report progress is tied to reading and searching, and is left out when
        // both permissions are off.
        if (perms.Read > 0 || perms.Search > 0)
            text += CRLF +
                    QStringLiteral("- IMPORTANT:  After every 5 tool calls (or 10 at "
                                   "most), you must call status_update with what was "
                                   "done and what") +
                    QChar(0x2019) + QStringLiteral("s next.");
        // A big project makes unscoped searches slow and their answers long.
        const int scanned =
            language::LibraryScanner ? language::LibraryScanner->ScannedFilesCount() : 0;
        // Strictly more than 500: a project of 500 scanned files gets no hint, one of 501 is
        // announced as "501+ files". Without a scanner the count is 0.
        if (perms.Search > 0 && scanned > 500)
            text += CRLF + QStringLiteral("- Large project (") + QString::number(scanned) +
                    QStringLiteral("+ files): when searching, narrow scope by specifying "
                                   "filename_patterns (e.g., *.php) or directories");
        text += CRLF + CRLF + QStringLiteral("Special tags:");
        text += CRLF + QStringLiteral("- <show_file_to_user_button name=\"filepath\" "
                                      "line=\"num\" /> - standard markdown extension, required "
                                      "for any code or file reference, quote or mention - no "
                                      "exceptions.");
        text += CRLF +
                QStringLiteral("- <quick_response text=\"text\" /> - creates a clickable "
                               "quick-reply button that sends its text back verbatim as the next "
                               "user message. ") +
                QStringLiteral("Rule: If your response contains a list, examples, or any items "
                               "the user might choose, you MUST provide quick_response tags for "
                               "each item, and this includes \"Would you like\" questions. ") +
                QStringLiteral("Make each text self-explanatory on its own (e.g. <quick_response "
                               "text=\"Yes, apply the fix\" /> <quick_response text=\"Skip this "
                               "file\" />, not a bare number or word that only makes sense next "
                               "to your question); keep each under 6 words.");
        text += CRLF + QStringLiteral("Always use these special tags to enhance user experience "
                                      "when applicable.");
    } else if (!ToolsOffered && ModelSupportsTools(opts.AIEngine) &&
               (!opts.AIEnableTools || perms.AllOff())) {
        // Said only when the model could use tools but the user's settings or permissions prevent
        // it. A request that merely does not ask for tools, or a model without them, gets no such
        // notice, because it would blame a setting that is not the cause.
        text += CRLF + CRLF +
                QStringLiteral("IMPORTANT: User has configured to disable AI tools for reading "
                               "and writing files. Work with the provided context only.");
    }
    (void)UserPrompt;
    text += CRLF + CRLF +
            QStringLiteral("Return responses as markdown. Skip introductions and flavor text.");
    return text;
}

// ---- Tool rounds --------------------------------------------------------------------

TAIRequestQueueItem MakeAIRequestItem(const QString &Prompt, const QString &ShowPrompt, int Action,
                                      TAIHistoryMode HistoryMode, const QStringList &SendingFiles,
                                      bool FromDialog, bool CanUseTools)
{
    // The remaining fields, such as Meta, Blocking and SendingBytes, keep their defaults; a caller
    // that needs them sets them on the returned item.
    TAIRequestQueueItem item;
    item.Prompt = Prompt;
    item.ShowPrompt = ShowPrompt;
    item.Action = Action;
    item.HistoryMode = HistoryMode;
    item.SendingFiles = SendingFiles;
    item.FromDialog = FromDialog;
    item.CanUseTools = CanUseTools;
    return item;
}

TAIRequestQueue RepairToolRound(const TAIRequestQueue &Items, const TAIMessagesHistory &History)
{
    // Chat models with tools expect each tool call of an assistant message to be answered before
    // the conversation goes on. When the history ends in such calls, this adds a "cancelled"
    // answer for each one the batch leaves open. If the last message has no calls there is nothing
    // to repair and the batch is returned unchanged.
    if (History.isEmpty() || History.last().role != u"assistant" || !History.last().tool_use ||
        !History.last().tool_use->is_array() || History.last().tool_use->empty())
        return Items;
    std::set<std::string> answered;
    bool anyResult = false;
    for (const TAIRequestQueueItem &item : Items) {
        if (item.Action != aiToolResult)
            continue;
        // Set even when the result's text cannot be parsed or carries no id. Such a result marks
        // no particular call as answered but still counts for calls without an id.
        anyResult = true;
        const std::optional<json> r = ParseJson(item.Prompt.toUtf8());
        if (r && r->is_object() && r->contains("tool_use_id") && (*r)["tool_use_id"].is_string())
            answered.insert((*r)["tool_use_id"].get<std::string>());
    }
    TAIRequestQueue made;
    for (const json &call : *History.last().tool_use) {
        if (!call.is_object())
            continue;
        const QString id = call.contains("id") ? JsonToQString(call["id"]) : QString();
        // A call without an id cannot be matched, so it is taken as answered as soon as the batch
        // holds any tool result. Only with none at all does it get an answer, under the made-up id
        // "gen_repair".
        if (answered.count(utf8(id)) || (id.isEmpty() && anyResult))
            continue;
        QString name;
        // Calls come in two shapes: with the name inside a "function" object, or directly on the
        // call.
        if (call.contains("function") && call["function"].is_object())
            name = call["function"].contains("name") ? JsonToQString(call["function"]["name"])
                                                     : QString();
        else if (call.contains("name"))
            name = JsonToQString(call["name"]);
        made << MakeAIRequestItem(
            BuildToolResponse(id.isEmpty() ? QStringLiteral("gen_repair") : id, name,
                              QStringLiteral("Request cancelled by user before it was executed."),
                              false),
            QString(), aiToolResult, TAIHistoryMode::ahmContinueLast, {}, false, true);
        qCDebug(lcAI).noquote() << "Tool round repair: answering unanswered tool_use " + id + " (" +
                                       name + ")";
    }
    if (made.isEmpty())
        return Items;
    // The added answers go in front so that they follow the assistant's message directly. With
    // calls A and B open and a batch holding the result of A and a new question, the outcome is
    // the answer for B, the result of A, then the question.
    return made + Items;
}

// ---- The batch ----------------------------------------------------------------------

TAssembledRequest AssembleAIRequest(const TAIRequestQueue &Input)
{
    // Input must not be empty, since the first item is read without a test; DoAIRequestBatch
    // returns early in that case. This is more than a builder: it may replace the history, empty
    // the request queue, extend the selection, restart the recorder and set the conversation's
    // title.
    TAssembledRequest out;
    TAIRequestQueue items = Input;
    // Items before the last one that starts a conversation would belong to a history about to be
    // replaced, so they are dropped. For the modes continue, new, continue the loop stops at index
    // 1 and keeps the last two. Index 0 needs no look, as nothing stands before it.
    for (qsizetype i = items.size() - 1; i >= 1; --i) {
        const TAIHistoryMode m = items.at(i).HistoryMode;
        if (m == TAIHistoryMode::ahmNewConversation || m == TAIHistoryMode::ahmCustom) {
            items = items.mid(i);
            break;
        }
    }
    const auto &opts = foundation::Options.Tools;
    const QString engine = opts.AIEngine;
    const QString schemas = FilterToolsByPermission(ToolSchemasFor(engine), engine);
    // A copy, because items is replaced by the repair further down, which may put other items in
    // front. Action, Meta and the flags are thus those of the request the user made, not of an
    // added tool answer.
    const TAIRequestQueueItem first = items.first();
    // All four must hold: the request allows tools, the model knows them, the setting is on, and
    // the permissions leave at least one schema. The system message and the Tools field both
    // follow this one value, so the model is never told of tools it is not given.
    const bool toolsOffered =
        first.CanUseTools && ModelSupportsTools(engine) && opts.AIEnableTools && !schemas.isEmpty();
    // The history is replaced before it is copied into messages below; the other way round the
    // request would still carry the old conversation.
    if (first.HistoryMode == TAIHistoryMode::ahmNewConversation) {
        ClearAIRequestQueue();
        SetAIHistory({});
    } else if (first.HistoryMode == TAIHistoryMode::ahmCustom) {
        ClearAIRequestQueue();
        SetAIHistory(first.CustomMessages);
    }
    TAIMessagesHistory messages = AIHistory();

    const std::optional<TAIProject> project = CurrentAIProject();
    const QString root = project ? project->RootFolder : QString();
    QString selcode, selName;
    int topLine = 0;
    if (hasDocument()) {
        TAIDocumentAccess &d = DocumentAccess();
        if (widensSelection(first.Action) && d.ExtendSelectionToLineStart)
            d.ExtendSelectionToLineStart();
        selcode = LimitSelectionText(d.SelectedText ? d.SelectedText() : QString());
        selName = activeDisplayName(project);
        // Without a selection the line stays 0.
        if (!selcode.isEmpty() && d.SelectionTop)
            topLine = d.SelectionTop();
    }

    // An empty history is what makes a conversation new, not the item's mode. A "continue" with
    // nothing to continue starts one as well, while a custom history that holds messages does not
    // and gets no new system message here.
    if (messages.isEmpty()) {
        out.NewConversation = true;
        FilesSent().clear();
        // A new conversation is saved under a name of its own.
        foundation::Options.Tools.AICurrentConversationFile.clear();
        ChatHistory().Clear();
        ChatHistory().StartRecording();
        TAIMessage system;
        system.role = QStringLiteral("system");
        system.content = BuildSystemPrompt(first.Action, toolsOffered, first.Meta, schemas, project,
                                           first.Prompt);
        messages << system;
        const TPromptMetaAnalysisResult &m = first.Meta;
        // With tools offered the project is always outlined, to give the model a starting point
        // for its own reading. Without them the analysis must have asked for some kind of file
        // context.
        if (project && (toolsOffered || MetaNeedsContext(m.ProjectFilesNeeded) ||
                        MetaNeedsContext(m.RelatedFilesNeeded) ||
                        MetaNeedsContext(m.CurrentFileSourceNeeded) ||
                        MetaNeedsContext(m.CurrentHeadersNeeded))) {
            QString files;
            // When only the current file's source or headers are wanted, the tree shows just the
            // active file. If CurrentFileSourceNeeded is "essential" and the project and related
            // files are not needed, the listing of the root is spared.
            if (!toolsOffered && !MetaNeedsContext(m.ProjectFilesNeeded) &&
                !MetaNeedsContext(m.RelatedFilesNeeded))
                files = foundation::BuildFileTreeText(
                    selName.isEmpty() ? QStringList() : QStringList{selName}, root);
            else
                files = projectListing(*project);
            TAIMessage overview;
            overview.role = QStringLiteral("user");
            overview.content =
                QStringLiteral("Project overview:") + CRLF + files + CRLF + QStringLiteral("---") +
                CRLF + CRLF +
                QStringLiteral("Use the information about the project files only when it is "
                               "relevant to user's question, as user is free to ask any "
                               "questions, even unrelated to the project.") +
                CRLF + CRLF;
            messages << overview;
        }
    }
    // Only a continued conversation can end in open tool calls that this batch has to answer. With
    // an empty history the call returns the items as they are.
    if (first.HistoryMode == TAIHistoryMode::ahmContinueLast)
        items = RepairToolRound(items, AIHistory());

    const QString lfcr = QStringLiteral("\n\r");
    for (const TAIRequestQueueItem &item : items) {
        if (item.SendingFiles.isEmpty())
            continue;
        // The media of a tool result travel inside that result, as Content of its batch item
        // below. A message here as well would send them twice.
        if (item.Action == aiToolResult && sendsMedia(item))
            continue;
        TAIMessage m;
        m.role = QStringLiteral("user");
        if (item.Action == aiCompress)
            m.content = foundation::strFilesAttachedDuringConversation + lfcr +
                        BuildFileNameList(item.SendingFiles, root);
        else
            m.content =
                foundation::FormatText(
                    foundation::strIncludedFullContentOfFiles,
                    {item.SendingFiles.size() < 2 ? foundation::strFile : foundation::strFiles}) +
                lfcr + BuildFileContentsBlock(item.SendingFiles, root, &out.Refused);
        // The text block leaves out images and PDF files. Keeping the file list on the message
        // lets the loop over messages below add them as parts, with the same root for their
        // display paths.
        m.attached_files = item.SendingFiles;
        m.attached_files_base = root;
        m.is_file_content = true;
        m.client_meta = json{{"is_file_content", true}};
        messages << m;
    }

    TAnswerRequest body;
    for (const TAIRequestQueueItem &item : items) {
        TBatchItem b;
        b.Prompt = item.Prompt;
        b.Action = item.Action;
        // The bytes read with the item are handed over, so the result shows the model what the
        // tool saw even if the file has changed since.
        if (item.Action == aiToolResult && sendsMedia(item))
            b.Content = BuildMultimodalContent(item.SendingFiles, QString(), root, &out.Refused,
                                               item.SendingBytes);
        body.BatchItems << b;
    }
    body.SelCode = selcode;
    body.SelCodeFileName = selName;
    body.SelCodeLine = topLine;
    body.ReadPermission = ToolPermissions().Read;
    body.Engine = engine;
    body.Language = foundation::Options.InterfaceLanguage;
    body.Token = opts.AccountToken;
    for (const TAIMessage &m : messages) {
        // Stays without a value for plain text messages. Attached media come first; otherwise a
        // message whose text is itself a stored list of parts has its media read anew.
        std::optional<json> parts;
        // A file message's text already holds its text files; only the
        // images and PDF files are added as parts, so nothing is sent twice.
        if (HasImageOrPdfFiles(m.attached_files))
            parts = BuildMultimodalContent(MediaFilesOf(m.attached_files), m.content,
                                           m.attached_files_base);
        else if (IsMultimodalContent(m.content))
            parts = RefreshMultimodalContent(m.content);
        body.Messages.push_back(MessageToJson(m, parts));
    }
    // Schemas that do not parse as a JSON array leave Tools unset.
    if (toolsOffered)
        if (const std::optional<json> tools = ParseJson(schemas.toUtf8());
            tools && tools->is_array())
            body.Tools = *tools;
    out.Body = BuildAnswerRequest(body);
    // These are the items after trimming and repair, and DoAIRequestBatch displays and sends from
    // them, not from its own argument.
    out.Items = items;
    out.Action = first.Action;
    out.Blocking = first.Blocking;
    out.FromDialog = first.FromDialog;
    out.ToolsOffered = toolsOffered;
    out.SelCode = selcode;

    // The conversation's title and files-sent list change with the request,
    // not with its display.
    if (ChatHistory().GetConversationTitle().isEmpty()) {
        QString shown = first.ShowPrompt;
        if (shown.isEmpty())
            shown = FixedQuestionText(first.Action);
        // A conversation opened by files alone (Add files) asks nothing the
        // chat shows: the files it was given name it in the history.
        if (shown.isEmpty()) {
            QStringList files;
            for (const TAIRequestQueueItem &item : items)
                for (const QString &f : item.SendingFiles)
                    files << DisplayPath(f, root);
            shown = files.join(QStringLiteral(", "));
        }
        if (!shown.isEmpty())
            ChatHistory().SetConversationTitle(MakeConversationTitle(shown));
    }
    // Runs after the list was emptied for a new conversation above, so the files of this first
    // request stay in it.
    for (const TAIRequestQueueItem &item : items)
        for (const QString &f : item.SendingFiles)
            AddSentFile(f);
    return out;
}

void DoAIRequestBatch(const TAIRequestQueue &Items)
{
    // AssembleAIRequest reads the first item without a test, so an empty batch has to end here.
    if (Items.isEmpty())
        return;
    // The panel is created before assembly, so the question and files of this request have a place
    // to appear. It may still be missing afterwards, which is why each later use tests it.
    if (!AIChatPanel())
        ShowAIChatPanel(true);
    const TAssembledRequest r = AssembleAIRequest(Items);
    TAIChatPanel *panel = AIChatPanel();
    if (panel) {
        if (r.NewConversation) {
            // Clearing the chat empties the recorder, but the title was
            // just taken from this request: without it the history browser
            // lists the conversation untitled and cannot find it by name.
            const QString title = ChatHistory().GetConversationTitle();
            panel->ClearAIChat();
            panel->StartHistoryRecording();
            ChatHistory().SetConversationTitle(title);
        }
        // The selected code is shown above the question, and only for actions that work on it. It
        // is the text from assembly, so the chat shows the same shortened selection that is sent.
        if (r.Action == aiAsk)
            panel->AddToolsStatus();
        if (widensSelection(r.Action) && !r.SelCode.isEmpty())
            panel->AddAIChatCode(r.SelCode);
    }
    ChatHistory().BeginSegment(QStringLiteral("user_question"));
    // Stays false for a batch made only of files, tool results and compress requests, as none of
    // these is a question the user expects to see. One item of any other action sets it.
    bool showPanel = false;
    const QString root = CurrentAIProject() ? CurrentAIProject()->RootFolder : QString();
    for (const TAIRequestQueueItem &item : r.Items) {
        if (item.Action != aiCustomFiles && item.Action != aiToolResult &&
            item.Action != aiCompress)
            showPanel = true;
        if (!panel)
            continue;
        // The item's own text goes before the action's fixed wording. An item with neither, such
        // as a tool answer added by the repair, shows no question unless its action has a fixed
        // one.
        if (!item.ShowPrompt.isEmpty())
            panel->AddAIChatQuestion(item.ShowPrompt, item.FromDialog);
        else if (!FixedQuestionText(item.Action).isEmpty())
            panel->AddAIChatQuestion(FixedQuestionText(item.Action), true);
    }
    ShowAIChatPanel(showPanel);
    if (panel) {
        // A second pass, so all questions of the batch stand in the chat before the files sent
        // with them.
        for (const TAIRequestQueueItem &item : r.Items) {
            if (item.SendingFiles.isEmpty())
                continue;
            QStringList shown;
            for (const QString &f : item.SendingFiles) {
                shown << DisplayPath(f, root);
                panel->SendFileSentInfo(shown.last());
            }
            // The paths go over as one text with "|" between them, so the receiver can tell them
            // apart.
            panel->AddAISentFiles(shown.join(u'|'));
        }
    }
    // A file that cannot be sent is never sent as garbage; the user hears why.
    for (const QString &line : r.Refused) {
        if (panel)
            panel->AddAIChatError(line);
        else
            foundation::ShowMessage(line, foundation::MessageKind::Warning);
    }
    // Last, after the chat has recorded the question, the files and any refusals, so that whatever
    // the answer adds comes after them.
    SendAssembledRequest(r);
}

} // namespace ai
