#pragma once

// The outline items of an HTML text in one forward pass (images, links,
// style sheets, scripts, ids, classes, forms and their controls, tags), and
// the scanners that step over comments, quoted texts, server blocks and
// attribute values.

#include <QList>
#include <QString>

namespace language {

enum THtmlItemType {
    hltImage = 0,
    hltHyperlink,
    hltStyle,
    htlScript,
    hltId,
    hltClass,
    hltForm,
    hltFormInput,
    hltFormSelect,
    hltFormText,
    hltFormRadio,
    hltFormCheck,
    hltFormHidden,
    hltFormButton,
    hltFormImage,
    htTag,
    htAttribute
};

struct THtmlItem {
    QString Text;
    int Start = 0;
    QString Form;
    THtmlItemType ItemType = hltImage;
};
using THtmlItems = QList<THtmlItem>;

void ParseHtmlItems(const QString &text, bool withTags, THtmlItems &items);

void SkipCommentAt(const QString &text, int &pos, int kind);
bool SkipQuotedText(const QString &text, int &pos, QChar quote, bool stopAtLineEnd);
void SkipEscapedString(const QString &text, int &pos, QChar quote);
void SkipServerBlock(const QString &text, int &pos, QChar endChar);
void ReadAttributeValue(const QString &text, int &pos, int &valueStart, QString &value);
void SkipToTagEnd(const QString &text, int &pos);
void ReadParenthesizedList(const QString &text, int &pos, bool split, bool &closed, QString &list);
void SplitAtParenthesis(const QString &call, QString &arguments, QString &name);

} // namespace language
