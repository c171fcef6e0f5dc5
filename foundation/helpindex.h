#pragma once

// The help the program ships (the user guide, a Markdown file beside the
// program in "help/") as a help file with a keyword index: every heading is a
// topic, and its title, the commands and terms the guide writes in bold
// (a menu path "File > Open Folder" also by its last step, "Open Folder")
// and the names it writes as code are keywords of the topic they stand in
// (the first topic that names them). Shown in the browser as HTML made from
// the guide, written to the program's private temporary folder.

#include <QList>
#include <QMap>
#include <QString>

namespace foundation {

struct THelpTopic {
    QString Title;
    QString Anchor; // the heading's id in the page ("known-limits")
    int Level = 1;
};

struct THelpIndex {
    QList<THelpTopic> Topics;
    // Folded keyword (HelpKeywordKey) -> the keyword as written and its topic.
    struct TEntry {
        QString Keyword;
        int Topic = 0;
    };
    QMap<QString, TEntry> Keywords;
    // The guide as HTML, its headings carrying their anchors.
    QString Html;
};

// Reads a guide in Markdown into its topics, keywords and HTML.
THelpIndex ReadHelpIndex(const QString &Markdown);
// The form keywords are compared in: letter case, "&" marks, a closing "...",
// ":" or "…" and runs of blanks do not count.
QString HelpKeywordKey(const QString &Keyword);
// The topic a keyword stands for, -1 when the index has none.
int FindHelpTopic(const THelpIndex &Index, const QString &Keyword);
// The anchor of a heading's title as the guide's own links write it
// ("Known limits" -> "known-limits").
QString HelpAnchor(const QString &Title);

// The shipped guide: "help/user-guide.md" in the program folder.
QString ShippedHelpFile();

// Looks Keyword up in the index of HelpFile (the shipped guide when it is
// empty or names no Markdown file, a compiled help file say) and opens its
// topic in the browser; without such a keyword it opens the index instead,
// saying which keyword was not found. True when the keyword was found; false
// also when the help cannot be read (nothing opens).
bool ShowHelpKeyword(const QString &HelpFile, const QString &Keyword);

} // namespace foundation
