#include "documents/htmledit/filemarkup.h"

#include "documents/codedata/codedata.h"
#include "documents/editing/mz_editor.h"
#include "documents/htmledit/mz_htmledit.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/proclib.h"

#include <QDir>
#include <QFileInfo>

#include <initializer_list>

namespace documents {

namespace {

bool oneOf(int Value, std::initializer_list<int> Set)
{
    for (int v : Set)
        if (v == Value)
            return true;
    return false;
}

// Pages and style sheets (and the languages that become them) take pictures;
// only page-like documents take links to style sheets and scripts.
constexpr std::initializer_list<int> kImageTypes = {1, 3, 9, 10, 13, 14, 19, 20, 22};
constexpr std::initializer_list<int> kPageTypes = {1, 9, 10, 13, 14, 21, 22};

QString upperExtension(const QString &FileName)
{
    const QString name = FileName.mid(FileName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

bool isPicture(const QString &Ext)
{
    // JPEG, WebP, SVG and AVIF besides the classic four: pages use them as much.
    static const QStringList pictures = {QStringLiteral(".JPG"),  QStringLiteral(".GIF"),
                                         QStringLiteral(".BMP"),  QStringLiteral(".PNG"),
                                         QStringLiteral(".JPEG"), QStringLiteral(".WEBP"),
                                         QStringLiteral(".SVG"),  QStringLiteral(".AVIF")};
    return pictures.contains(Ext);
}

// An attribute value must not end its quotes early: a name may hold them.
QString attributeValue(const QString &Path)
{
    QString v = Path;
    v.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return v;
}

} // namespace

QString DocumentRelativePath(const QString &FileName, const QString &Folder)
{
    QString path = FileName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (Folder.isEmpty() || QDir::isRelativePath(path))
        return path;
    return QDir(Folder).relativeFilePath(path);
}

TFileDropMarkup ImageDropMarkup(const QString &RelativePath, int Width, int Height,
                                const TFileDropTarget &Target)
{
    TFileDropMarkup m;
    if (Target.CaretInCss) {
        // Quoted when the path would end the bare url() early.
        const bool quote =
            RelativePath.contains(QLatin1Char(' ')) || RelativePath.contains(QLatin1Char(')')) ||
            RelativePath.contains(QLatin1Char('(')) || RelativePath.contains(QLatin1Char('\''));
        QString p = RelativePath;
        if (quote)
            p = QLatin1Char('"') + p.replace(QLatin1Char('"'), QLatin1String("\\\"")) +
                QLatin1Char('"');
        m.Text = QStringLiteral("url(") + p + QLatin1Char(')');
        return m;
    }
    QString tag = QStringLiteral("<img src=\"") + attributeValue(RelativePath) + QLatin1Char('"');
    if (Width >= 0 && Height >= 0)
        tag += QStringLiteral(" width=\"%1\" height=\"%2\"").arg(Width).arg(Height);
    tag += QStringLiteral(" alt=\"\"");
    tag += Target.Xhtml ? QStringLiteral(" />") : QStringLiteral(">");
    m.Text = tag;
    m.AsMarkup = true;
    return m;
}

TFileDropMarkup FileDropMarkup(const QString &FileName, const TFileDropTarget &Target, bool Remote)
{
    const QString ext =
        upperExtension(QString(FileName).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString rel = DocumentRelativePath(FileName, Target.DocumentFolder);
    const bool exists = Remote || QFileInfo(FileName).isFile();
    if (exists && isPicture(ext) && oneOf(Target.DocType, kImageTypes)) {
        int w = -1, h = -1;
        if (Remote || !foundation::GetImageSize(FileName, w, h))
            w = h = -1;
        return ImageDropMarkup(rel, w, h, Target);
    }
    TFileDropMarkup m;
    if (oneOf(Target.DocType, kPageTypes) && ext == QLatin1String(".CSS")) {
        m.Text = QStringLiteral("<link rel=\"stylesheet\" href=\"") + attributeValue(rel) +
                 QStringLiteral("\" type=\"text/css\"") +
                 (Target.Xhtml ? QStringLiteral(" />") : QStringLiteral(">"));
        m.AsMarkup = true;
        return m;
    }
    if (oneOf(Target.DocType, kPageTypes) &&
        (ext == QLatin1String(".JS") || ext == QLatin1String(".MJS"))) {
        m.Text = QStringLiteral("<script src=\"") + attributeValue(rel) + QLatin1Char('"') +
                 (Target.Xhtml ? QStringLiteral(" type=\"text/javascript\"") : QString()) +
                 QStringLiteral("></script>");
        m.AsMarkup = true;
        return m;
    }
    m.Text = rel;
    return m;
}

bool ActiveFileDropTarget(TFileDropTarget &Target)
{
    TChildForm *child = GetActiveChild();
    if (!child)
        return false;
    Target.DocType = child->DocType;
    // Untitled documents ("*...") and remote ones have no local folder.
    const QString file = child->FName;
    const bool local = !file.isEmpty() && !file.startsWith(QLatin1Char('*')) &&
                       !file.startsWith(QLatin1String("FTP::"), Qt::CaseInsensitive);
    Target.DocumentFolder = local ? QFileInfo(file).absolutePath() : QString();
    Target.Xhtml = UseXhtmlSyntax();
    QString word;
    Target.CaretInCss = GetActiveCodeData(word) == TLanguageType::ltCss;
    return true;
}

namespace {

void insertAndFocus(const TFileDropMarkup &M)
{
    if (M.AsMarkup)
        InsertMarkup(M.Text);
    else
        InsertTextIndented(M.Text);
    if (TChildForm *child = GetActiveChild(); child && child->Editor)
        child->Editor->setFocus();
}

} // namespace

bool InsertFileDropMarkup(const QString &FileName, bool Remote)
{
    TFileDropTarget target;
    if (!ActiveFileDropTarget(target))
        return false;
    insertAndFocus(FileDropMarkup(FileName, target, Remote));
    return true;
}

bool InsertImageMarkup(const QString &FileName, bool Remote)
{
    TFileDropTarget target;
    if (!ActiveFileDropTarget(target))
        return false;
    int w = -1, h = -1;
    if (Remote || !foundation::GetImageSize(FileName, w, h))
        w = h = -1;
    insertAndFocus(
        ImageDropMarkup(DocumentRelativePath(FileName, target.DocumentFolder), w, h, target));
    return true;
}

} // namespace documents
