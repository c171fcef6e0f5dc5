#pragma once

// Markdown to HTML for the preview: CommonMark parsed by cmark, written by our
// own renderer so that the opening tag of every paragraph, heading, block
// quote and list item can carry the block's first source line as
// data-source-line (1-based, counted in the text given to process). The
// preview uses the attribute to keep the page and the caret in step.
//
// Raw HTML of the source and links with dangerous schemes (javascript:,
// vbscript:, file:, data: other than images) are left out unless AllowUnsafe
// is set: a Markdown file from elsewhere must not run scripts in a page that
// can talk to the program.

#include <QString>

namespace documents {

class TCommonMarkProcessor {
public:
    virtual ~TCommonMarkProcessor() = default;

    // Raw HTML blocks and inline HTML, and every link address, passed through
    // as written.
    bool AllowUnsafe = false;

    // The HTML of a Markdown text. Never fails: any text is CommonMark.
    virtual QString process(const QString &Source);

protected:
    QString render(const QString &Source, bool LineNumbers) const;
};

class TCommonMarkProcessorLineNumbers : public TCommonMarkProcessor {
public:
    bool FIncludeLineNumbers = true;

    QString process(const QString &Source) override;
};

// Removes a leading YAML front matter ("---" on the first line, up to a line
// that is "---" or "..."). Count is the number of line breaks removed with it,
// so that line n of Rest is line n + Count of Text. Without front matter, or
// without its closing line, Rest is Text and Count 0.
void StripFrontMatter(const QString &Text, QString &Rest, int &Count);

} // namespace documents
