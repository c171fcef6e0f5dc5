/*
 * Picks a way to measure a picture by its extension: an SVG is parsed as XML up to its root
 * element, while other files must pass a check of their leading bytes before
 * foundation::GetImageSize is asked. Each path answers with a TPictureSize in which Ok is set
 * together with both dimensions; a failing path leaves Ok false and puts a translated reason in
 * Error. No result is kept between calls.
 */
#include "webtools/tagdialogs/picturesize.h"

#include "foundation/proclib.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace webtools {

namespace {

// A length of the root element in pixels: a bare number or "px"; relative
// units ("%", "em") say nothing about the picture's own size.
bool svgLength(const QString &Text, double &Pixels)
{
    // Takes "120", " 12.5px " and ".5"; refuses "50%", "-5" and "10.". An absent attribute arrives
    // as an empty string and fails too, because at least one digit is required.
    static const QRegularExpression re(QStringLiteral("^\\s*([0-9]*\\.?[0-9]+)\\s*(px)?\\s*$"));
    const QRegularExpressionMatch m = re.match(Text);
    if (!m.hasMatch())
        return false;
    Pixels = m.captured(1).toDouble();
    // Zero counts as no length, so the view box can still supply that side.
    return Pixels > 0;
}

TPictureSize svgSize(const QString &FileName)
{
    TPictureSize r;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        r.Error = QObject::tr("The picture cannot be read: %1").arg(f.errorString());
        return r;
    }
    // The root element comes after at most a prologue and comments.
    QXmlStreamReader xml(f.read(256 * 1024));
    // A parse error also makes atEnd() true, so broken XML leaves the loop and reaches the error
    // after it.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Only the first element is judged: an svg element nested in some other root is not
        // accepted.
        if (xml.name() != QLatin1String("svg"))
            break;
        const QXmlStreamAttributes a = xml.attributes();
        double w = 0, h = 0;
        bool hasW = svgLength(a.value(QLatin1String("width")).toString(), w);
        bool hasH = svgLength(a.value(QLatin1String("height")).toString(), h);
        const QStringList box =
            a.value(QLatin1String("viewBox"))
                .toString()
                .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        double bw = 0, bh = 0;
        if (box.size() == 4) {
            bw = box.at(2).toDouble();
            bh = box.at(3).toDouble();
        }
        // With a view box of "0 0 200 100" and width 50, the height becomes 50 * 100 / 200 = 25. A
        // zero or negative box side would spoil the division, so such a box is ignored.
        if (bw > 0 && bh > 0) {
            // One side given: the other follows the view box's proportions.
            if (hasW && !hasH) {
                h = w * bh / bw;
                hasH = true;
            } else if (hasH && !hasW) {
                w = h * bw / bh;
                hasW = true;
            } else if (!hasW && !hasH) {
                w = bw;
                h = bh;
                hasW = hasH = true;
            }
        }
        if (hasW && hasH) {
            r.Ok = true;
            r.Width = int(std::lround(w));
            r.Height = int(std::lround(h));
        } else {
            r.Error = QObject::tr("The SVG picture gives no size in pixels.");
        }
        return r;
    }
    r.Error = QObject::tr("The file is not an SVG picture, or it is damaged.");
    return r;
}

// The header reader trusts the extension; a renamed or damaged file would
// give a made-up size.
bool signatureMatches(const QString &FileName, const QString &Ext)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Sixteen bytes cover the longest test, WebP, which looks at bytes 0 to 3 and 8 to 11.
    const QByteArray head = f.read(16);
    if (Ext == QLatin1String("png"))
        return head.startsWith("\x89PNG\r\n\x1a\n");
    if (Ext == QLatin1String("gif"))
        return head.startsWith("GIF87a") || head.startsWith("GIF89a");
    if (Ext == QLatin1String("webp"))
        return head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
    if (Ext == QLatin1String("bmp") || Ext == QLatin1String("dib"))
        return head.startsWith("BM");
    if (Ext == QLatin1String("jpg") || Ext == QLatin1String("jpeg"))
        return head.startsWith("\xFF\xD8");
    // Extensions without a test here pass, leaving the decision to foundation::GetImageSize.
    return true;
}

} // namespace

TPictureSize ReadPictureSize(const QString &FileName)
{
    TPictureSize r;
    const QFileInfo info(FileName);
    if (!info.exists() || info.isDir()) {
        r.Error = QObject::tr("The picture file does not exist.");
        return r;
    }
    if (info.suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
        return svgSize(FileName);
    // The suffix is lowered because signatureMatches compares with lower-case names.
    if (!signatureMatches(FileName, info.suffix().toLower())) {
        r.Error = QObject::tr("The file is not the kind of picture its name says, or it is "
                              "damaged.");
        return r;
    }
    int w = 0, h = 0;
    if (foundation::GetImageSize(FileName, w, h) && w > 0 && h > 0) {
        r.Ok = true;
        r.Width = w;
        r.Height = h;
        return r;
    }
    r.Error = QObject::tr("The size of the picture cannot be read: the file is damaged, cut "
                          "short or not in a known picture format.");
    return r;
}

} // namespace webtools
