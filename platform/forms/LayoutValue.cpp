/*
 * Hands out a parsed layout value as the type a property wants, without converting between kinds.
 * Each accessor checks the kind first and, on a mismatch, goes through expected(), which throws a
 * LayoutError quoting the value by describe().
 */
#include <forms/LayoutValue.h>

#include <forms/LayoutError.h>

namespace forms {

namespace {

// The error carries no file or line. As this never returns, toBoolean can end without a return.
[[noreturn]] void expected(const QString& what, const LayoutValue& value)
{
    throw LayoutError(QStringLiteral("expected %1, found %2").arg(what, value.describe()));
}

} // namespace

qint64 LayoutValue::toInteger() const
{
    if (kind != Kind::Integer)
        expected(QStringLiteral("an integer"), *this);
    return integer;
}

QString LayoutValue::toString() const
{
    if (kind != Kind::String)
        expected(QStringLiteral("a string"), *this);
    return text;
}

QString LayoutValue::toIdentifier() const
{
    if (kind != Kind::Identifier)
        expected(QStringLiteral("an identifier"), *this);
    return text;
}

bool LayoutValue::toBoolean() const
{
    // A quoted 'True' is a string and is refused.
    if (kind == Kind::Identifier) {
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    expected(QStringLiteral("True or False"), *this);
}

QStringList LayoutValue::toSet() const
{
    if (kind != Kind::Set)
        expected(QStringLiteral("a set [...]"), *this);
    return items;
}

QString LayoutValue::describe() const
{
    switch (kind) {
    case Kind::Integer:
        return QString::number(integer);
    case Kind::String: {
        QString quoted = text;
        // Inner quotes are doubled, so it's is shown as 'it''s'.
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }
    case Kind::Identifier:
        return text;
    case Kind::Set:
        return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    // Reached only if kind holds none of the four values above.
    return {};
}

} // namespace forms
