#pragma once

// Statement text read into tokens by the server's own lexical rules, so that
// what the layer takes for a text, a name or a comment is what the server
// takes for one: a name is ASCII letters, digits, "_", "$" and every
// character beyond ASCII (the server reads each byte of 0x80 and above as a
// letter of a name), "$" never starting one; "$tag$" opens a quoted text only
// where no name goes on; E'...' takes backslash escapes; a text closed and
// opened again across a line break goes on in its own kind; block comments
// nest. Standard strings keep backslashes as they are
// (standard_conforming_strings, which every session of ours has on).
#include <QString>

#include <vector>

namespace lv::db::pglex {

enum class Kind {
    Space,      // white space
    Comment,    // -- to the line's end, or /* */ (nested)
    Word,       // a name or key word, not quoted
    QuotedName, // "..." or U&"..."
    Text,       // '...', E'...', U&'...', B'...', X'...', N'...', $tag$...$tag$
    Param,      // $1
    Number,
    Punct, // any other character (operators, parentheses, commas)
};

struct Token {
    Kind kind;
    qsizetype from;
    qsizetype to; // past the last character
};

// The tokens of `sql`, in order, covering it whole; an unclosed text, name or
// comment runs to the end.
std::vector<Token> tokens(const QString& sql);

// Whether the server reads the character as one that starts or continues a
// name.
bool nameStart(QChar c);
bool namePart(QChar c);
inline bool isServerSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

// The name a QuotedName token stands for: doubled quotes as one, a U&"..."
// name with its escapes decoded (the escape character of a UESCAPE '.' that
// follows it among `all`, else "\").
QString quotedName(const QString& sql, const std::vector<Token>& all, size_t index);

} // namespace lv::db::pglex
