#pragma once

#include <QString>
#include <QStringList>

namespace forms {

// One value as a layout description writes it, before a property gives it a type.
struct LayoutValue {
    enum class Kind { Integer, String, Identifier, Set };

    Kind kind = Kind::Integer;
    qint64 integer = 0;
    QString text;      // the string, or the identifier
    QStringList items; // the identifiers of a set

    // Each throws LayoutError saying what was expected when the value is of another kind.
    qint64 toInteger() const;
    QString toString() const;
    QString toIdentifier() const;
    bool toBoolean() const;
    QStringList toSet() const;

    // How the value is written, for messages: 12, 'text', alLeft, [a, b].
    QString describe() const;
};

} // namespace forms
