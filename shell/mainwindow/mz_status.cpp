#include "shell/mainwindow/mz_status.h"

#include "foundation/stringsu.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QVariant>

#include <algorithm>

namespace shell {

namespace {

bool (*macroRecording)() = nullptr;
bool whiteBarFont = false;

void setPane(QLabel *Pane, const QString &Text)
{
    if (Pane)
        Pane->setText(Text);
}

// The width a pane's text needs, shaped once per pattern of digits: the position changes on
// every caret move, and shaping its text took a tenth of the move's own work. Each digit
// counts as the font's widest, so that the width holds for every number of the pattern.
int textWidth(const QFont &Font, const QString &Text)
{
    static QFont font;
    static int digitExtra = 0;
    static QHash<QString, int> widths;
    if (Font != font || widths.size() > 256) {
        font = Font;
        widths.clear();
        const QFontMetrics metrics(Font);
        int widest = 0;
        for (char16_t d = u'0'; d <= u'9'; ++d)
            widest = std::max(widest, metrics.horizontalAdvance(QChar(d)));
        digitExtra = widest - metrics.horizontalAdvance(QChar(u'0'));
    }
    QString pattern = Text;
    int digits = 0;
    for (QChar &c : pattern)
        if (c >= u'0' && c <= u'9') {
            c = u'0';
            ++digits;
        }
    auto it = widths.constFind(pattern);
    if (it == widths.constEnd())
        it = widths.insert(pattern, QFontMetrics(Font).horizontalAdvance(pattern));
    return it.value() + digits * digitExtra;
}

// A pane of its own size (position, size, encoding, modified) whose text changes on every
// caret move: a label that can grow asks the whole main window to lay out again for each
// new text, which costs more than painting the key that moved the caret. The pane keeps
// a fixed size and grows, once, only when a text no longer fits.
void setFixedPane(QLabel *Pane, const QString &Text)
{
    if (!Pane || Pane->text() == Text)
        return;
    const QMargins margins = Pane->contentsMargins();
    const int indent = Pane->indent() > 0 ? Pane->indent() : 0;
    const int width = textWidth(Pane->font(), Text) + margins.left() + margins.right() +
                      2 * (Pane->margin() + indent) + 2 * Pane->frameWidth() + 4;
    if (Pane->minimumWidth() < width || Pane->maximumWidth() != Pane->minimumWidth())
        Pane->setFixedWidth(std::max(width, Pane->minimumWidth()));
    // The height follows the font alone; a label's size hints lay its text out (twice
    // the cost of the rest), so they are asked again only when the font changed.
    static const char *const kHeightFont = "corvanePaneHeightFont";
    const QVariant measured = Pane->property(kHeightFont);
    if (!measured.isValid() || measured.value<QFont>() != Pane->font() ||
        Pane->minimumHeight() != Pane->maximumHeight()) {
        const int height = std::max(Pane->sizeHint().height(), Pane->minimumSizeHint().height());
        if (Pane->minimumHeight() != height || Pane->maximumHeight() != height)
            Pane->setFixedHeight(height);
        // An empty label may measure lower than a line: measured again once it holds text.
        if (!Pane->text().isEmpty())
            Pane->setProperty(kHeightFont, Pane->font());
    }
    Pane->setText(Text);
}

} // namespace

void SetStatusPanes(const TStatusPanes &Panes)
{
    StatusPanes() = Panes;
}

TStatusPanes &StatusPanes()
{
    static TStatusPanes panes;
    return panes;
}

void SetStatusBarFontWhite(bool White)
{
    whiteBarFont = White;
}

bool StatusBarFontWhite()
{
    return whiteBarFont;
}

void SetMacroRecordingQuery(bool (*Query)())
{
    macroRecording = Query;
}

void SetStatusPosition(int Col, int Line)
{
    setFixedPane(StatusPanes().Position, QStringLiteral("%1 : %2").arg(Line).arg(Col));
}

QString FormatStatusSize(qint64 Size)
{
    // The program writes numbers with a point whatever the user's locale.
    if (Size < 1024)
        return QString::number(Size) + QStringLiteral(" bytes");
    if (Size < 1048576)
        return QString::asprintf("%4.2f kb", double(Size) / 1024.0);
    return QString::asprintf("%4.2f mb", double(Size) / 1048576.0);
}

void SetStatusSize(qint64 Size)
{
    setFixedPane(StatusPanes().Size, FormatStatusSize(Size));
}

void SetStatusModified(bool Modified)
{
    setFixedPane(StatusPanes().Modified, Modified ? foundation::Modif : QString());
}

QString EncodingStatusText(int EncodingIndex)
{
    switch (EncodingIndex) {
    case 1:
        return QStringLiteral("UTF-8");
    case 2:
        return QStringLiteral("UTF-8 *");
    case 3:
        return QStringLiteral("UTF-16");
    default:
        return QStringLiteral("ANSI");
    }
}

QString EncodingStatusHint(int EncodingIndex)
{
    switch (EncodingIndex) {
    case 1:
        return QStringLiteral("UTF-8 with byte-order mark");
    case 2:
        return QStringLiteral("UTF-8 without byte-order mark");
    case 3:
        return QStringLiteral("UTF-16");
    default:
        return QStringLiteral("ANSI (the system's legacy code page)");
    }
}

void SetStatusEncoding(int EncodingIndex)
{
    setFixedPane(StatusPanes().Encoding, EncodingStatusText(EncodingIndex));
    // The short text's star reads like a modified mark; the hint says what it is.
    if (QLabel *pane = StatusPanes().Encoding)
        pane->setToolTip(EncodingStatusHint(EncodingIndex));
}

void SetStatusMessage(const QString &Text, bool Highlight)
{
    if (macroRecording && macroRecording())
        return;
    QLabel *pane = StatusPanes().Main;
    if (!pane)
        return;
    // On a bar with white text the highlight must stay readable.
    QString style = whiteBarFont ? QStringLiteral("color: #ffffff;") : QString();
    if (Highlight)
        style = whiteBarFont ? QStringLiteral("color: rgb(255,240,208); font-weight: bold;")
                             : QStringLiteral("color: rgb(255,0,0); font-weight: bold;");
    pane->setStyleSheet(style);
    pane->setText(Text);
}

QString GetStatusMessage()
{
    QLabel *pane = StatusPanes().Main;
    return pane ? pane->text() : QString();
}

QString ProjectStatusText(const QString &Project)
{
    // An opened folder's project is kept under "\name" to stay apart from the
    // user's own projects; the user knows it by the folder's name.
    return Project.startsWith(u'\\') ? Project.mid(1) : Project;
}

void SetStatusProject(const QString &Project)
{
    setPane(StatusPanes().Project, ProjectStatusText(Project));
}

} // namespace shell
