/*
 * Turns the text of a layout description into a tree of LayoutNode by recursive descent. The Lexer
 * cuts the text into tokens on demand, and the Parser holds exactly one of them, the next not yet
 * consumed, on which its methods decide what to read. A method that accepts a token advances past
 * it, so its caller continues at the token after the construct. Names and values are only recorded
 * here, not checked against classes or properties. The first fault throws LayoutError with file
 * and line, and no partial tree is returned.
 */
#include <layout/LayoutParser.h>

#include <forms/LayoutError.h>

namespace forms {

namespace {

struct Token {
    enum class Kind { End, Identifier, Integer, String, Symbol };
    Kind kind = Kind::End;
    QString text; // identifier, symbol, or the string's value
    // Not negative: a minus sign is a separate symbol token, applied by Parser::value().
    qint64 integer = 0;
    int line = 0;
};

// Splits the text into tokens. A string token is one quoted run or one #code; the parser
// joins neighbouring ones.
class Lexer {
public:
    Lexer(const QString& fileName, const QString& text) : m_fileName(fileName), m_text(text) {}

    Token next()
    {
        // Runs before the line is noted, so the token gets the line it starts on, not the line
        // where the previous one ended.
        skipSpace();
        Token token;
        token.line = m_line;
        // The default kind is End, and further calls at the end of the text keep returning it.
        if (m_pos >= m_text.size())
            return token;
        const QChar c = m_text.at(m_pos);
        // A dot is not part of an identifier: Font.Height comes out as three tokens, which
        // Parser::property() joins again.
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() &&
                   (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')))
                ++m_pos;
            token.kind = Token::Kind::Identifier;
            token.text = m_text.mid(start, m_pos - start);
        } else if (c.isDigit() || c == QLatin1Char('$')) {
            token.kind = Token::Kind::Integer;
            token.integer = number(token.line);
        } else if (c == QLatin1Char('\'')) {
            token.kind = Token::Kind::String;
            token.text = quoted(token.line);
        } else if (c == QLatin1Char('#')) {
            // Only the '#' is skipped here; number() reads the code, decimal or hexadecimal, so
            // #65 and #$41 both give the string "A".
            ++m_pos;
            if (m_pos >= m_text.size() ||
                !(m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('$')))
                throw LayoutError(m_fileName, token.line,
                                  QStringLiteral("expected a character code after '#'"));
            token.kind = Token::Kind::String;
            const qint64 code = number(token.line);
            if (code < 0 || code > 0x10FFFF)
                throw LayoutError(m_fileName, token.line,
                                  QStringLiteral("character code %1 is out of range").arg(code));
            const char32_t ucs = char32_t(code);
            // A code above 0xFFFF becomes two QChars, a surrogate pair, so the text can be longer
            // than one unit.
            token.text = QString::fromUcs4(&ucs, 1);
        } else if (QStringLiteral("=:[],+-.").contains(c)) {
            ++m_pos;
            token.kind = Token::Kind::Symbol;
            token.text = c;
        } else {
            throw LayoutError(m_fileName, m_line,
                              QStringLiteral("unexpected character '%1'").arg(c));
        }
        return token;
    }

private:
    // The only place that counts lines. This suffices because no token contains a line break:
    // quoted() throws when it meets one.
    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\n')) {
                ++m_line;
                ++m_pos;
            } else if (c.isSpace()) {
                ++m_pos;
            } else if (c == QLatin1Char('/') && m_pos + 1 < m_text.size() &&
                       m_text.at(m_pos + 1) == QLatin1Char('/')) {
                // Stops in front of the line break, so that the outer loop counts it. A // inside
                // a string is not a comment, since quoted() reads those characters itself.
                while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char('\n'))
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    // Reads digits with an optional leading $ for hexadecimal: $FF gives 255. The line is passed
    // in for the error message.
    qint64 number(int line)
    {
        const bool hex = m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('$');
        const qsizetype start = hex ? ++m_pos : m_pos;
        // Takes letters along with digits, so 12ab fails as one bad number instead of splitting
        // into 12 and an identifier.
        while (m_pos < m_text.size() && m_text.at(m_pos).isLetterOrNumber())
            ++m_pos;
        bool ok = false;
        const qint64 value = m_text.mid(start, m_pos - start).toLongLong(&ok, hex ? 16 : 10);
        // Also reached when there are no digits after the $ or when the value does not fit 64
        // bits. The message puts the $ back, since start lies behind it.
        if (!ok)
            throw LayoutError(
                m_fileName, line,
                QStringLiteral("'%1' is not a number")
                    .arg(m_text.mid(start - (hex ? 1 : 0), m_pos - start + (hex ? 1 : 0))));
        return value;
    }

    // Reads a run up to its closing quote, with doubled quotes folded: 'It''s' gives It's, and ''
    // alone gives an empty string. A run must close on its own line; longer text is continued with
    // '+', which Parser::string() joins.
    QString quoted(int line)
    {
        QString value;
        ++m_pos; // the opening quote
        for (;;) {
            if (m_pos >= m_text.size() || m_text.at(m_pos) == QLatin1Char('\n'))
                throw LayoutError(m_fileName, line, QStringLiteral("unterminated string"));
            const QChar c = m_text.at(m_pos++);
            if (c != QLatin1Char('\'')) {
                // A quote followed by a second quote is text; any other quote ends the run. The
                // check against the text's size lets a string end the file.
                value += c;
            } else if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\'')) {
                value += c; // '' is one quote
                ++m_pos;
            } else {
                return value;
            }
        }
    }

    QString m_fileName;
    QString m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

class Parser {
public:
    Parser(const QString& fileName, const QString& text)
        : m_fileName(fileName), m_lexer(fileName, text)
    {
        // Loads the first token; the parsing methods all expect m_token to be filled already.
        advance();
    }

    LayoutNode file()
    {
        LayoutNode root = object();
        // A file holds exactly one outermost object, so a second one after its 'end' is an error.
        if (m_token.kind != Token::Kind::End)
            fail(QStringLiteral("expected the end of the file"));
        return root;
    }

private:
    // Reads one block including its 'end', calling itself for nested objects. Each level consumes
    // its own 'end', so the parent's loop resumes at the token behind the child. Properties and
    // children may be mixed in the text, but they land in two lists, each in the order written.
    LayoutNode object()
    {
        LayoutNode node;
        node.line = m_token.line;
        if (!isKeyword("object"))
            fail(QStringLiteral("expected 'object'"));
        advance();
        node.name = identifier(QStringLiteral("an object name"));
        symbol(QStringLiteral(":"));
        node.className = identifier(QStringLiteral("a class name"));
        for (;;) {
            // Both keywords are tested before the general identifier case, since they are
            // identifier tokens too and would otherwise be read as property names.
            if (isKeyword("end")) {
                advance();
                return node;
            }
            if (isKeyword("object"))
                node.children.push_back(object());
            else if (m_token.kind == Token::Kind::Identifier)
                node.properties.push_back(property());
            else
                fail(QStringLiteral("expected a property, 'object' or 'end'"));
        }
    }

    LayoutProperty property()
    {
        LayoutProperty property;
        property.line = m_token.line;
        property.name = identifier(QStringLiteral("a property name"));
        // Joins a dotted name of any depth into one string, Font.Height for example; spaces around
        // the dots are dropped.
        while (isSymbol(".")) {
            advance();
            property.name += QLatin1Char('.') + identifier(QStringLiteral("a property name"));
        }
        symbol(QStringLiteral("="));
        property.value = value();
        return property;
    }

    LayoutValue value()
    {
        LayoutValue value;
        // The kind is left alone in both number branches because LayoutValue starts as Integer.
        // For -11 the tokens are '-' and 11, giving -11; -$10 gives -16.
        if (isSymbol("-")) {
            advance();
            if (m_token.kind != Token::Kind::Integer)
                fail(QStringLiteral("expected a number after '-'"));
            value.integer = -m_token.integer;
            advance();
        } else if (m_token.kind == Token::Kind::Integer) {
            value.integer = m_token.integer;
            advance();
        } else if (m_token.kind == Token::Kind::String) {
            value.kind = LayoutValue::Kind::String;
            // string() consumes its tokens itself, so no advance() follows here.
            value.text = string();
        } else if (m_token.kind == Token::Kind::Identifier && !isKeyword("object") &&
                   !isKeyword("end")) {
            value.kind = LayoutValue::Kind::Identifier;
            value.text = m_token.text;
            advance();
        } else if (isSymbol("[")) {
            value.kind = LayoutValue::Kind::Set;
            advance();
            // An empty set [] is allowed, but each comma must be followed by an identifier, so [a,
            // ] fails.
            if (!isSymbol("]")) {
                value.items << identifier(QStringLiteral("an identifier in the set"));
                while (isSymbol(",")) {
                    advance();
                    value.items << identifier(QStringLiteral("an identifier in the set"));
                }
            }
            symbol(QStringLiteral("]"));
        } else {
            fail(QStringLiteral("expected a value"));
        }
        return value;
    }

    // Quoted runs and #codes side by side are one string; '+' joins strings as well.
    QString string()
    {
        QString text;
        for (;;) {
            // 'a'#13'b' arrives as three tokens and becomes one text of three characters. Line
            // breaks between the parts do not matter, as the lexer skips them.
            while (m_token.kind == Token::Kind::String) {
                text += m_token.text;
                advance();
            }
            if (!isSymbol("+"))
                return text;
            advance();
            if (m_token.kind != Token::Kind::String)
                fail(QStringLiteral("expected a string after '+'"));
        }
    }

    // Accepts any identifier token, keywords included; what only completes the error message.
    QString identifier(const QString& what)
    {
        if (m_token.kind != Token::Kind::Identifier)
            fail(QStringLiteral("expected %1").arg(what));
        // Copied before advance(), which overwrites m_token.
        const QString text = m_token.text;
        advance();
        return text;
    }

    void symbol(const QString& which)
    {
        if (!isSymbol(which))
            fail(QStringLiteral("expected '%1'").arg(which));
        advance();
    }

    bool isSymbol(QStringView which) const
    {
        return m_token.kind == Token::Kind::Symbol && m_token.text == which;
    }
    // Overload for literals in the code; the one above serves symbol(), which holds a QString.
    bool isSymbol(const char* which) const
    {
        return m_token.kind == Token::Kind::Symbol && m_token.text == QLatin1String(which);
    }

    // Keywords match in any case, so END closes a block as well as end.
    bool isKeyword(const char* keyword) const
    {
        return m_token.kind == Token::Kind::Identifier &&
               m_token.text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    // Reports the current token as the one found, so it must be called before advancing past the
    // offender. Being noreturn, it lets callers go on without a return after it.
    [[noreturn]] void fail(const QString& message) const
    {
        QString found;
        switch (m_token.kind) {
        case Token::Kind::End:
            found = QStringLiteral("the end of the file");
            break;
        case Token::Kind::Integer:
            // Shows the number's value in decimal, not its spelling: $10 is reported as 16.
            found = QString::number(m_token.integer);
            break;
        case Token::Kind::String:
            found = QStringLiteral("a string");
            break;
        default:
            found = QLatin1Char('\'') + m_token.text + QLatin1Char('\'');
            break;
        }
        throw LayoutError(m_fileName, m_token.line,
                          QStringLiteral("%1, found %2").arg(message, found));
    }

    void advance() { m_token = m_lexer.next(); }

    QString m_fileName;
    Lexer m_lexer;
    Token m_token;
};

} // namespace

// Each call uses its own Parser, so nothing carries over from one file to the next; fileName
// serves only the error messages.
LayoutNode LayoutParser::parse(const QString& fileName, const QString& text)
{
    return Parser(fileName, text).file();
}

} // namespace forms
