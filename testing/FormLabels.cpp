/*
 * Gathers the labels of a widget tree, passes over those with a buddy or rich text, and reports
 * the rest that mark a letter.
 */
#include "testing/FormLabels.h"

#include <QLabel>
#include <QTextDocument>

namespace testing_support {

QStringList UnlinkedMnemonics(const QWidget &Form)
{
    QStringList found;
    QList<const QLabel *> labels;
    for (const QLabel *label : Form.findChildren<QLabel *>())
        labels << label;
    if (const auto *self = qobject_cast<const QLabel *>(&Form))
        labels << self;
    for (const QLabel *label : std::as_const(labels)) {
        const QString text = label->text();
        if (label->buddy() || label->textFormat() == Qt::RichText ||
            label->textFormat() == Qt::MarkdownText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            continue;
        // Stepping by two skips a doubled mark whole: in "A&&B" the hit at 1 precedes another "&",
        // so the search resumes at 3.
        for (qsizetype i = text.indexOf(u'&'); i >= 0 && i + 1 < text.size();
             i = text.indexOf(u'&', i + 2)) {
            if (text[i + 1] != u'&' && !text[i + 1].isSpace()) {
                found << text;
                break;
            }
        }
    }
    return found;
}

} // namespace testing_support
