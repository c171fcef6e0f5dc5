#include "extensibility/userfiles/userxmlfile.h"

#include "foundation/XMLWorks2.h"
#include "foundation/prompts.h"
#include "platform/CheckedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace extensibility {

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
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = FileName + QStringLiteral(".damaged-%1").arg(n);
    return QFile::rename(FileName, target) ? target : QString();
}

QString WithEmptyElementsInFull(const QString &Text)
{
    static const QRegularExpression empty(QStringLiteral(R"(<([A-Za-z_][\w.\-]*)[ \t\r\n]*/>)"));
    QString out = Text;
    return out.replace(empty, QStringLiteral("<\\1></\\1>"));
}

namespace {

void setAside(const QString &FileName, const QString &What)
{
    {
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
    Collection.Clear();
    if (!QFileInfo::exists(FileName))
        return;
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
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size() || !f.commit()) {
        Error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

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

bool SaveUserCollection(const foundation::TXMLCollection &Collection, const QString &FileName,
                        bool RotateBackup, const QString &What)
{
    QString text;
    try {
        text = QStringLiteral("<?xml version = \"1.0\"?>") + Collection.XML();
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
    if (ok)
        ok = writeBytes(FileName, Text.toUtf8(), error);
    if (!ok)
        tellNotSaved(What, FileName, error);
    return ok;
}

} // namespace extensibility
