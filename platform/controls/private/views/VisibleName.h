#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace controls {

// How a display name is shown. The host name mapping keeps every byte that shows as no
// character (a byte of invalid UTF-8, a control character) and the backslash as a private-use
// character, which a font draws as a box like any other missing glyph: shown, such a byte is
// written out as its value ("\xE9"), a backslash as itself, each drawn apart from the
// characters around it (escapes()). The display name itself, and the rename editor's text,
// stay as the namespace gives them. Pure; any thread.
class VisibleName {
public:
    explicit VisibleName(QStringView name);

    // Whether the name holds any character that stands for a host byte.
    bool hasEscapes() const { return !m_escapes.isEmpty(); }
    // The name as shown: the name itself where it holds no escape.
    const QString& text() const { return m_text; }
    // Where in text() the host bytes are written out, in order.
    struct Range {
        qsizetype start = 0;
        qsizetype length = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };
    const QList<Range>& escapes() const { return m_escapes; }

    // text() alone.
    static QString of(QStringView name) { return VisibleName(name).text(); }

private:
    QString m_text;
    QList<Range> m_escapes;
};

} // namespace controls
