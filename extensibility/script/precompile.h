#pragma once

// The plug-in script preprocessor. Before an entry script is compiled, blocks
// guarded by a condition on the program's build number are blanked out when
// the condition is false, and other script files of the plug-in are pasted in:
//
//   /*$IF build >= 310*/ ... /*$IFEND*/
//   /*$INCLUDE helpers.js*/
//
// The directives sit inside comments, so a script without them, and a kept
// block, are valid script text. One package can so serve several builds and
// split its code over files.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace extensibility {

// Raised with the message the loader shows after "Precompiler error: ".
class EPrecompileError : public std::runtime_error {
public:
    explicit EPrecompileError(const QString &Message)
        : std::runtime_error(Message.toStdString()), FMessage(Message)
    {
    }
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// One directive found in the text; offsets are 0-based byte offsets into its
// UTF-8 form.
struct TPrecompileStackItem {
    QString Operation; // "IF" or "INCLUDE"
    qsizetype StartPos = 0;
    // IF: just after the matching IFEND, -1 while none has closed it;
    // INCLUDE: just after the directive itself.
    qsizetype EndPos = -1;
    bool MustDelete = false; // IF: the condition was false
    QString Extra;           // INCLUDE: the file name
};

// Nesting of included files, which may include others in turn; a cycle ends
// here with an error instead of running until memory runs out.
inline constexpr int kMaxIncludeDepth = 16;

// Rewrites Text as described above; included names are relative to
// BaseFolder (the plug-in folder) and must stay inside it. BuildNumber is the
// number the IF conditions compare with. Raises EPrecompileError.
QString PrecompileScript(const QString &Text, const QString &BaseFolder, int BuildNumber);
// The same with the running program's build number.
QString PrecompileScript(const QString &Text, const QString &BaseFolder);

// An included file's text: a byte-order mark decides the encoding, else the
// program's single-byte code page; every line ends in a carriage return and
// line feed.
QString DecodeIncludedScript(const QByteArray &Bytes);

} // namespace extensibility
