/*
 * Walks JSON text once, without building a document, and reports the first object key that occurs
 * twice. A stack of open levels keeps each object's keys and the path by which a nested level is
 * named.
 */
#include "JsonRepeatedKey.h"

#include <QSet>

#include <vector>

namespace shell {

namespace {

// One open object or array while the text is walked.
struct Level {
    bool object = false;
    QString path;
    QSet<QByteArray> keys;    // objects: the keys so far
    QByteArray key;           // objects: the member being read
    bool expectingKey = true; // objects: the next string is a key
    int index = 0;            // arrays: the element being read
};

QString memberPath(const Level& level)
{
    if (!level.object)
        return QStringLiteral("%1[%2]").arg(level.path).arg(level.index);
    const QString key = QString::fromUtf8(level.key);
    return level.path.isEmpty() ? key : level.path + u'.' + key;
}

} // namespace

// For {"a":[1,{"b":1,"b":2}]} the comma after 1 moves index to 1, the inner object gets the path
// a[1], and the second b is reported as a[1].b with the offset of its opening quote.
std::optional<RepeatedKey> findRepeatedKey(const QByteArray& json)
{
    std::vector<Level> open;
    for (qsizetype i = 0; i < json.size(); ++i) {
        switch (json[i]) {
        case '"': {
            qsizetype end = i + 1;
            // A backslash skips the character after it too, so an escaped quote does not end the
            // string.
            while (end < json.size() && json[end] != '"')
                end += json[end] == '\\' ? 2 : 1;
            if (!open.empty() && open.back().object && open.back().expectingKey) {
                Level& level = open.back();
                level.key = json.mid(i + 1, end - i - 1);
                level.expectingKey = false;
                if (level.keys.contains(level.key))
                    return RepeatedKey{memberPath(level), i};
                level.keys.insert(level.key);
            }
            // Jumping to the closing quote keeps braces and commas inside strings from being taken
            // for structure.
            i = end;
            break;
        }
        case '{':
        case '[': {
            Level level;
            level.object = json[i] == '{';
            if (!open.empty())
                level.path = memberPath(open.back());
            open.push_back(std::move(level));
            break;
        }
        case '}':
        case ']':
            if (!open.empty())
                open.pop_back();
            break;
        case ',':
            if (!open.empty()) {
                open.back().expectingKey = true;
                ++open.back().index;
            }
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace shell
