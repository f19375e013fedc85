/*
 * Copies a name in runs, swapping each character that stands for a host byte for readable text and
 * recording where that text lies.
 */
#include <views/VisibleName.h>

#include <shell/NameEscapes.h>

namespace controls {

VisibleName::VisibleName(QStringView name)
{
    qsizetype from = 0; // the first character not yet in m_text
    for (qsizetype i = 0; i < name.size(); ++i) {
        const int byte = shell::escapedHostByte(name[i]);
        if (byte < 0)
            continue;
        if (m_text.isEmpty())
            m_text.reserve(name.size() + 8);
        m_text += name.mid(from, i - from);
        const qsizetype start = m_text.size();
        if (byte == '\\')
            m_text += u'\\';
        else
            m_text +=
                QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
        // The range covers the written-out text: with byte 0xE9 between "a" and "b" it is start 1,
        // length 4.
        m_escapes.append({start, m_text.size() - start});
        from = i + 1;
    }
    if (m_escapes.isEmpty())
        m_text = name.toString();
    else
        m_text += name.mid(from);
}

} // namespace controls
