/*
 * Turns Markdown into HTML in one pass: render parses the UTF-8 text into a cmark tree, and
 * THtmlWriter walks that tree with cmark's iterator, appending to a single output string on each
 * enter and exit event. Text and attribute values go through the escaping helpers, and link and
 * image addresses also pass a scheme check unless unsafe output is allowed. The two process
 * methods differ only in whether they ask for line attributes. Front matter is cut by a separate
 * function that nothing here calls, so a caller that uses it must add its Count to the line
 * numbers in the page.
 */
#include "documents/preview/MarkdownProcessorLineNumbers.h"

#include <cmark.h>

#include <memory>
#include <string>
#include <string_view>

namespace documents {

namespace {

// The double quote is escaped as well because the same function fills attribute values (alt,
// title, class), which the writer puts in double quotes. Apostrophes can stay as they are for that
// reason.
void escapeHtml(std::string &Out, std::string_view S)
{
    for (char c : S) {
        switch (c) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '"':
            Out += "&quot;";
            break;
        default:
            Out += c;
        }
    }
}

// Characters left as they are in a link address; everything else is
// percent-encoded, except & and ' which become entities.
bool hrefSafe(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // The percent sign is in the list so that an address already encoded, such as a%20b, is not
    // encoded twice.
    return std::string_view("-_.+!*(),%#@?=;:/$~").find(char(c)) != std::string_view::npos;
}

void escapeHref(std::string &Out, std::string_view S)
{
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : S) {
        // Bytes of non-ASCII characters can be negative as plain char; unsigned, they give a valid
        // index into hex below.
        const auto c = static_cast<unsigned char>(ch);
        if (hrefSafe(c))
            Out += ch;
        else if (c == '&')
            Out += "&amp;";
        else if (c == '\'')
            Out += "&#x27;";
        else {
            // Works byte by byte on UTF-8: a space (0x20) becomes %20, and é (0xC3 0xA9) becomes
            // %C3%A9.
            Out += '%';
            Out += hex[c >> 4];
            Out += hex[c & 15];
        }
    }
}

// Only S is lowered, and only for ASCII letters, so Prefix must be given in lower case or it can
// never match.
bool startsWithNoCase(std::string_view S, std::string_view Prefix)
{
    if (S.size() < Prefix.size())
        return false;
    for (size_t i = 0; i < Prefix.size(); ++i) {
        char c = S[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != Prefix[i])
            return false;
    }
    return true;
}

// Schemes that run code or reach outside the page; pictures inlined as data
// addresses are harmless.
bool dangerousUrl(std::string_view Url)
{
    // These are tested before the schemes because the plain "data:" below would match them too.
    // Other image types, such as data:image/svg+xml, fall through and are refused.
    for (std::string_view image :
         {"data:image/png", "data:image/gif", "data:image/jpeg", "data:image/webp"})
        if (startsWithNoCase(Url, image))
            return false;
    for (std::string_view scheme : {"javascript:", "vbscript:", "file:", "data:"})
        if (startsWithNoCase(Url, scheme))
            return true;
    return false;
}

// cmark getters return null where a node has no such string, and a string_view must not be built
// from null. The view points into the node, so it is valid only while the tree lives.
std::string_view str(const char *S)
{
    return S ? std::string_view(S) : std::string_view();
}

class THtmlWriter {
public:
    THtmlWriter(bool LineNumbers, bool Unsafe) : FLineNumbers(LineNumbers), FUnsafe(Unsafe) {}

    // Moves the result out, so a writer serves for one document only.
    std::string Render(cmark_node *Root)
    {
        std::unique_ptr<cmark_iter, decltype(&cmark_iter_free)> iter(cmark_iter_new(Root),
                                                                     &cmark_iter_free);
        cmark_event_type ev;
        // Container nodes come twice, on entering and on leaving; leaves such as text, code blocks
        // and thematic breaks come once, as an enter event. That is why their cases in node do not
        // look at Entering.
        while ((ev = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE)
            node(cmark_iter_get_node(iter.get()), ev == CMARK_EVENT_ENTER);
        return std::move(FOut);
    }

private:
    // Starts a new line unless the output is empty or already at one, so blocks can call it freely
    // without producing blank lines.
    void cr()
    {
        if (!FOut.empty() && FOut.back() != '\n')
            FOut += '\n';
    }
    // Must be called between the tag name and its closing bracket; the leading space separates the
    // attribute from the name.
    void sourceLine(cmark_node *N)
    {
        if (!FLineNumbers)
            return;
        FOut += " data-source-line=\"";
        FOut += std::to_string(cmark_node_get_start_line(N));
        FOut += '"';
    }
    void url(const char *Url)
    {
        const std::string_view u = str(Url);
        // A refused address leaves the attribute empty, while the link text or image around it is
        // still written.
        if (FUnsafe || !dangerousUrl(u))
            escapeHref(FOut, u);
    }

    void node(cmark_node *N, bool Entering)
    {
        // Inside an image only the text of the description is written, as its
        // alt text.
        if (FPlain == N)
            FPlain = nullptr;
        // The image's own exit event has just cleared FPlain and goes on to the switch below,
        // which closes the tag. An image nested in the description lands in the default branch, so
        // only its text is added: ![a *b*](x) gets the alt text "a b".
        if (FPlain) {
            switch (cmark_node_get_type(N)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
            case CMARK_NODE_HTML_INLINE:
                escapeHtml(FOut, str(cmark_node_get_literal(N)));
                break;
            case CMARK_NODE_LINEBREAK:
            case CMARK_NODE_SOFTBREAK:
                FOut += ' ';
                break;
            default:
                break;
            }
            return;
        }

        switch (cmark_node_get_type(N)) {
        case CMARK_NODE_BLOCK_QUOTE:
            cr();
            if (Entering) {
                FOut += "<blockquote";
                sourceLine(N);
                FOut += ">\n";
            } else {
                FOut += "</blockquote>\n";
            }
            break;
        case CMARK_NODE_LIST: {
            const bool bullet = cmark_node_get_list_type(N) == CMARK_BULLET_LIST;
            if (Entering) {
                cr();
                const int start = cmark_node_get_list_start(N);
                // A list starting at 3 gives <ol start="3">; 1 is the HTML default and is left
                // out.
                if (bullet)
                    FOut += "<ul>\n";
                else if (start == 1)
                    FOut += "<ol>\n";
                else
                    FOut += "<ol start=\"" + std::to_string(start) + "\">\n";
            } else {
                FOut += bullet ? "</ul>\n" : "</ol>\n";
            }
            break;
        }
        case CMARK_NODE_ITEM:
            if (Entering) {
                cr();
                FOut += "<li";
                sourceLine(N);
                FOut += '>';
            } else {
                FOut += "</li>\n";
            }
            break;
        case CMARK_NODE_HEADING: {
            const std::string tag = "h" + std::to_string(cmark_node_get_heading_level(N));
            if (Entering) {
                cr();
                FOut += '<' + tag;
                sourceLine(N);
                FOut += '>';
            } else {
                FOut += "</" + tag + ">\n";
            }
            break;
        }
        case CMARK_NODE_CODE_BLOCK: {
            cr();
            const std::string_view info = str(cmark_node_get_fence_info(N));
            const size_t end = info.find_first_of(" \t\r\n\f\v");
            // Only the first word of the info string names the language: "cpp numbered" gives
            // language-cpp. Without white space end is npos, and substr takes the whole string.
            const std::string_view lang = info.substr(0, end);
            if (lang.empty()) {
                FOut += "<pre><code>";
            } else {
                FOut += "<pre><code class=\"language-";
                escapeHtml(FOut, lang);
                FOut += "\">";
            }
            escapeHtml(FOut, str(cmark_node_get_literal(N)));
            FOut += "</code></pre>\n";
            break;
        }
        case CMARK_NODE_HTML_BLOCK:
            cr();
            if (FUnsafe)
                FOut += str(cmark_node_get_literal(N));
            else
                FOut += "<!-- raw HTML omitted -->";
            cr();
            break;
        case CMARK_NODE_CUSTOM_BLOCK:
            cr();
            FOut += str(Entering ? cmark_node_get_on_enter(N) : cmark_node_get_on_exit(N));
            cr();
            break;
        case CMARK_NODE_THEMATIC_BREAK:
            cr();
            FOut += "<hr />\n";
            break;
        case CMARK_NODE_PARAGRAPH: {
            // Paragraphs of a tight list are written without their own tags.
            cmark_node *parent = cmark_node_parent(N);
            // In a list the paragraph's parent is the item and its grandparent the list. In a
            // tight list the line number is therefore carried by the <li> alone.
            cmark_node *grand = parent ? cmark_node_parent(parent) : nullptr;
            const bool tight = grand && cmark_node_get_type(grand) == CMARK_NODE_LIST &&
                               cmark_node_get_list_tight(grand);
            if (tight)
                break;
            if (Entering) {
                cr();
                FOut += "<p";
                sourceLine(N);
                FOut += '>';
            } else {
                FOut += "</p>\n";
            }
            break;
        }
        case CMARK_NODE_TEXT:
            escapeHtml(FOut, str(cmark_node_get_literal(N)));
            break;
        case CMARK_NODE_LINEBREAK:
            FOut += "<br />\n";
            break;
        case CMARK_NODE_SOFTBREAK:
            FOut += '\n';
            break;
        case CMARK_NODE_CODE:
            FOut += "<code>";
            escapeHtml(FOut, str(cmark_node_get_literal(N)));
            FOut += "</code>";
            break;
        case CMARK_NODE_HTML_INLINE:
            if (FUnsafe)
                FOut += str(cmark_node_get_literal(N));
            else
                FOut += "<!-- raw HTML omitted -->";
            break;
        case CMARK_NODE_CUSTOM_INLINE:
            FOut += str(Entering ? cmark_node_get_on_enter(N) : cmark_node_get_on_exit(N));
            break;
        case CMARK_NODE_STRONG:
            FOut += Entering ? "<strong>" : "</strong>";
            break;
        case CMARK_NODE_EMPH:
            FOut += Entering ? "<em>" : "</em>";
            break;
        case CMARK_NODE_LINK:
            if (Entering) {
                FOut += "<a href=\"";
                url(cmark_node_get_url(N));
                // Written inside the still open href value; see title for how the quotes pair up.
                title(N);
                FOut += "\">";
            } else {
                FOut += "</a>";
            }
            break;
        case CMARK_NODE_IMAGE:
            if (Entering) {
                FOut += "<img src=\"";
                url(cmark_node_get_url(N));
                FOut += "\" alt=\"";
                // From here until this node's exit event the alt value stays open, and everything
                // between adds plain text to it.
                FPlain = N;
            } else {
                title(N);
                FOut += "\" />";
            }
            break;
        default:
            break;
        }
    }

    // Begins with the quote that closes the caller's previous attribute and leaves its own value
    // open, so the caller's next quote ends whichever came last. With title T a link reads
    // href="x" title="T">, without one href="x">.
    void title(cmark_node *N)
    {
        const std::string_view t = str(cmark_node_get_title(N));
        if (t.empty())
            return;
        FOut += "\" title=\"";
        escapeHtml(FOut, t);
    }

    std::string FOut;
    // The image whose description is being written, null outside images.
    cmark_node *FPlain = nullptr;
    bool FLineNumbers;
    bool FUnsafe;
};

} // namespace

// Gives an empty string if cmark returns no tree. The writer copies what it needs out of the
// nodes, so the HTML does not depend on doc once Render returns.
QString TCommonMarkProcessor::render(const QString &Source, bool LineNumbers) const
{
    const QByteArray utf8 = Source.toUtf8();
    std::unique_ptr<cmark_node, decltype(&cmark_node_free)> doc(
        cmark_parse_document(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT),
        &cmark_node_free);
    if (!doc)
        return {};
    THtmlWriter writer(LineNumbers, AllowUnsafe);
    const std::string html = writer.Render(doc.get());
    return QString::fromUtf8(html.data(), qsizetype(html.size()));
}

QString TCommonMarkProcessor::process(const QString &Source)
{
    return render(Source, false);
}

QString TCommonMarkProcessorLineNumbers::process(const QString &Source)
{
    return render(Source, FIncludeLineNumbers);
}

void StripFrontMatter(const QString &Text, QString &Rest, int &Count)
{
    // Set first, so that each early return, and a search that finds no closing line, leaves the
    // text whole.
    Rest = Text;
    Count = 0;
    const qsizetype n = Text.size();
    auto isBreak = [&](qsizetype i) { return Text[i] == u'\r' || Text[i] == u'\n'; };
    // The length test comes first because isBreak(3) reads the fourth character.
    if (n < 4 || !Text.startsWith(QLatin1String("---")) || !isBreak(3))
        return;
    qsizetype from = 3;
    while (from < n && isBreak(from))
        ++from;
    for (qsizetype i = from; i + 3 <= n; ++i) {
        // Considers only positions that begin a line: the first one after the opening breaks, or
        // one right after a break.
        if (i > from && !isBreak(i - 1))
            continue;
        const QStringView three = QStringView(Text).mid(i, 3);
        if (three != QLatin1String("---") && three != QLatin1String("..."))
            continue;
        qsizetype end = i + 3;
        // The marker must be the whole line, so "----" or "--- x" does not close the block.
        if (end < n && !isBreak(end))
            continue;
        int count = int(QStringView(Text).left(end).count(u'\n'));
        while (end < n && isBreak(end)) {
            if (Text[end] == u'\n')
                ++count;
            ++end;
        }
        Rest = Text.mid(end);
        Count = count;
        return;
    }
}

} // namespace documents
