/*
 * Loads and saves XML collections, each with one ".bak" version beside its file. Loading checks
 * the text, parses it, and turns to the backup when the file gave no item; an unreadable file is
 * renamed before the user is told. Saving builds the whole text in memory, then copies the current
 * file to the backup, then writes the new one, and a failure at one step skips the steps after it.
 * Problems are shown in a message, and the save functions return false as well.
 */
#include "extensibility/userfiles/userxmlfile.h"

#include "foundation/XMLWorks2.h"
#include "foundation/prompts.h"
#include "platform/CheckedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace extensibility {

// A plain text search, not a parse. The opening tag must be bare: "<Snippets>" is found, the same
// tag with an attribute is not. The closing tag is looked for only behind the opening one, so a
// file cut off in the middle fails.
bool HasRootElement(const QString &Text, const QString &Tag)
{
    const qsizetype open = Text.indexOf(u'<' + Tag + u'>', 0, Qt::CaseInsensitive);
    if (open < 0)
        return false;
    return Text.indexOf(QStringLiteral("</") + Tag + u'>', open, Qt::CaseInsensitive) >= 0;
}

QString SetDamagedFileAside(const QString &FileName)
{
    QString target = FileName + QStringLiteral(".damaged");
    // Takes the first free name, so damaged files kept earlier are not replaced: with ".damaged"
    // and ".damaged-2" present the next is ".damaged-3".
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = FileName + QStringLiteral(".damaged-%1").arg(n);
    return QFile::rename(FileName, target) ? target : QString();
}

QString WithEmptyElementsInFull(const QString &Text)
{
    // Matches only elements without attributes, with optional blanks before the slash: "<Items />"
    // becomes "<Items></Items>".
    static const QRegularExpression empty(QStringLiteral(R"(<([A-Za-z_][\w.\-]*)[ \t\r\n]*/>)"));
    QString out = Text;
    return out.replace(empty, QStringLiteral("<\\1></\\1>"));
}

namespace {

void setAside(const QString &FileName, const QString &What)
{
    {
        // Renamed before the message is shown, because the text depends on the outcome: an empty
        // name means the file is still in its place.
        const QString aside = SetDamagedFileAside(FileName);
        foundation::ShowMessage(
            aside.isEmpty()
                ? QStringLiteral("The %1 \"%2\" cannot be read and could not be moved aside. "
                                 "It is left as it is; nothing will be saved over it.")
                      .arg(What, FileName)
                : QStringLiteral("The %1 \"%2\" cannot be read. It was kept as \"%3\"; the "
                                 "previous version is used where there is one.")
                      .arg(What, FileName, aside),
            foundation::MessageKind::Warning);
    }
}

// A value that does not convert makes the whole file unreadable too: a
// partly read collection saved later would drop the rest.
void loadOne(foundation::TXMLCollection &Collection, const QString &FileName, const QString &What)
{
    // Cleared before the existence test, so a missing file leaves an empty collection and no
    // message, as on a first start.
    Collection.Clear();
    if (!QFileInfo::exists(FileName))
        return;
    // Expanded before the root check: HasRootElement would not find "<Snippets/>", and an empty
    // library would count as damaged.
    const QString text = WithEmptyElementsInFull(foundation::ReadXMLFileText(FileName));
    bool readable = !text.trimmed().isEmpty() && HasRootElement(text, Collection.getTagName());
    if (readable) {
        try {
            Collection.SetXML(text);
        } catch (const std::exception &) {
            readable = false;
        }
    }
    if (!readable) {
        // Drops whatever was read before the exception.
        Collection.Clear();
        setAside(FileName, What);
    }
}

void tellNotSaved(const QString &What, const QString &FileName, const QString &Why)
{
    foundation::ShowMessage(
        QStringLiteral("The %1 \"%2\" could not be saved.\n%3").arg(What, FileName, Why),
        foundation::MessageKind::Warning);
}

bool writeBytes(const QString &FileName, const QByteArray &Bytes, QString &Error)
{
    platform::CheckedFile f(FileName);
    // All three steps must succeed. A write that took fewer bytes than given counts as failed, and
    // commit is then not tried.
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size() || !f.commit()) {
        Error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

// The backup is also read when the file was readable but held no items. It goes through the same
// checks, so a damaged backup is set aside and reported too.
void LoadUserCollection(foundation::TXMLCollection &Collection, const QString &FileName,
                        const QString &What)
{
    loadOne(Collection, FileName, What);
    if (Collection.Count() > 0)
        return;
    const QString backup = FileName + QStringLiteral(".bak");
    if (QFileInfo::exists(backup))
        loadOne(Collection, backup, What);
}

QString UserCollectionText(const foundation::TXMLCollection &Collection)
{
    static const QString crlf = QStringLiteral("\r\n");
    // A frame writes either the items of a collection or the properties of
    // one item, and ends with its closing tag.
    struct TFrame {
        // Null marks a frame that writes the properties of one item.
        const foundation::TXMLCollection *Items = nullptr;
        foundation::TXMLProperties Properties;
        // Index of the next item or property, so a frame resumes where it stopped once a nested
        // one is done.
        size_t Next = 0;
        QString Close;
    };
    const auto element = [](const QString &Name, const QString &Value) {
        return u'<' + Name + u'>' + Value + QStringLiteral("</") + Name + u'>' + crlf;
    };
    // The caller has already written the opening tag. The collection's own properties follow at
    // once, and its items are left to the pushed frame.
    const auto openCollection = [&](std::vector<TFrame> &Stack, QString &Out,
                                    const foundation::TXMLCollection *C, const QString &Close) {
        foundation::TXMLProperties own;
        const_cast<foundation::TXMLCollection *>(C)->DefineProperties(own);
        for (const foundation::TXMLProperty &p : own.InOrder())
            Out += element(p.Name, p.Write());
        TFrame f;
        f.Items = C;
        f.Close = Close;
        Stack.push_back(std::move(f));
    };

    const QString root = Collection.getTagName();
    QString out = QStringLiteral("<?xml version = \"1.0\"?><") + root + u'>';
    std::vector<TFrame> stack;
    openCollection(stack, out, &Collection, QStringLiteral("</") + root + u'>');
    while (!stack.empty()) {
        // This reference is invalid once the stack grows, so each branch takes what it needs
        // before pushing and then starts a new turn.
        TFrame &top = stack.back();
        if (top.Items) {
            if (top.Next < size_t(top.Items->Count())) {
                foundation::TXMLCollectionItem *item = top.Items->Items(int(top.Next++));
                const QString tag = top.Items->getItemTagName();
                out += u'<' + tag + u'>';
                TFrame f;
                item->DefineProperties(f.Properties);
                f.Close = QStringLiteral("</") + tag + u'>' + crlf;
                stack.push_back(std::move(f));
                continue;
            }
        } else if (top.Next < top.Properties.InOrder().size()) {
            const foundation::TXMLProperty &p = top.Properties.InOrder()[top.Next++];
            // Points to the collection itself and not into the frame, so it stays usable when the
            // stack moves its frames.
            const auto *nested = dynamic_cast<const foundation::TXMLCollection *>(p.Persistent);
            if (p.Kind == foundation::TXMLPropertyKind::Object && nested) {
                const QString name = p.Name; // the frame moves when the stack grows
                out += u'<' + name + u'>';
                openCollection(stack, out, nested, QStringLiteral("</") + name + u'>' + crlf);
            } else {
                out += element(p.Name, p.Write());
            }
            continue;
        }
        // Reached only when the frame has nothing left to write, since the other paths continue.
        out += top.Close;
        stack.pop_back();
    }
    return out;
}

bool SaveUserCollection(const foundation::TXMLCollection &Collection, const QString &FileName,
                        bool RotateBackup, const QString &What)
{
    QString text;
    try {
        // Built before any file is touched: if a value cannot be written, both the file and its
        // backup stay as they were.
        text = UserCollectionText(Collection);
    } catch (const foundation::EXMLException &e) {
        tellNotSaved(What, FileName, e.Message());
        return false;
    }
    return SaveUserFile(text, FileName, RotateBackup, What);
}

bool SaveUserFile(const QString &Text, const QString &FileName, bool RotateBackup,
                  const QString &What)
{
    QString error;
    // Stays true when no backup is wanted or no file exists yet, so a first save goes straight to
    // the write.
    bool ok = true;
    if (RotateBackup && QFileInfo::exists(FileName)) {
        // A copy, not a move: the file itself stays until its successor is
        // complete, so a failed write leaves the user both versions.
        QFile current(FileName);
        ok = current.open(QIODevice::ReadOnly);
        if (!ok)
            error = current.errorString();
        else
            ok = writeBytes(FileName + QStringLiteral(".bak"), current.readAll(), error);
    }
    // Without a completed backup the current file is not overwritten.
    if (ok)
        ok = writeBytes(FileName, Text.toUtf8(), error);
    if (!ok)
        tellNotSaved(What, FileName, error);
    return ok;
}

} // namespace extensibility
