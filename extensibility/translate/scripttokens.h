#pragma once

// The tokenizer shared by the plug-in script front ends. Both the Pascal-like
// and the C-like syntax read as identifiers, numbers, strings and operators;
// what differs (comment forms, string quotes, escape rules, which operator
// spellings exist) is chosen by the dialect. Every token keeps the line and
// column it starts on, so errors and the translated text name the plug-in's
// own positions.

#include <QString>

#include <vector>

namespace extensibility {

// A translation failure: the first position the front end could not read.
struct ETranslateError {
    int Line = 0;   // 1-based
    int Column = 0; // 1-based, in characters
    QString Message;
};

enum class TDialect { Pascal, Cpp };

enum class TTok {
    End,    // end of text
    Ident,  // identifier or keyword (the parser tells them apart)
    Number, // Text holds a JavaScript number literal
    String, // Text holds the decoded value
    Op,     // operator or punctuation, Text is its spelling
};

struct TToken {
    TTok Kind = TTok::End;
    QString Text;
    int Line = 1;
    int Column = 1;
    // For identifiers: Text lower-cased (Pascal keywords and names ignore case).
    QString Lower;

    bool is(TTok K, const char *S) const { return Kind == K && Text == QLatin1String(S); }
    bool op(const char *S) const { return is(TTok::Op, S); }
};

// Splits Source into tokens; throws ETranslateError on text no token can
// start with (an unclosed string or comment, a stray character).
std::vector<TToken> Tokenize(const QString &Source, TDialect Dialect);

} // namespace extensibility
