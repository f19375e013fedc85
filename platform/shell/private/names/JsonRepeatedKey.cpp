#include <names/JsonRepeatedKey.h>

#include <QSet>

#include <vector>

namespace shell {

namespace {

// One open object or array while the text is walked.
struct Level {
    bool object = false;
    QSet<QString> keys;       // objects: the keys so far
    QString key;              // objects: the member being read
    bool expectingKey = true; // objects: the next string is a key
    int index = 0;            // arrays: the element being read
};

// The path of the member being read in the innermost level: made only for a repeated key,
// so that each level costs the same however deep it lies.
QString memberPath(const std::vector<Level>& open)
{
    QString path;
    for (const Level& level : open) {
        if (!level.object)
            path += QStringLiteral("[%1]").arg(level.index);
        else
            path += path.isEmpty() ? level.key : u'.' + level.key;
    }
    return path;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The string whose text lies between begin and end (the quotes left out) with its escapes
// read, as a JSON reader reads it: "\u006cabel" is "label".
QString decoded(const QByteArray& json, qsizetype begin, qsizetype end)
{
    QString text;
    qsizetype run = begin; // the start of the bytes not yet taken as they are
    for (qsizetype i = begin; i < end; ++i) {
        if (json[i] != '\\')
            continue;
        text += QString::fromUtf8(json.constData() + run, i - run);
        const char escape = i + 1 < end ? json[i + 1] : '\0';
        qsizetype next = i + 2;
        switch (escape) {
        case 'b':
            text += u'\b';
            break;
        case 'f':
            text += u'\f';
            break;
        case 'n':
            text += u'\n';
            break;
        case 'r':
            text += u'\r';
            break;
        case 't':
            text += u'\t';
            break;
        case 'u': {
            char16_t unit = 0;
            for (qsizetype digit = i + 2; digit < i + 6 && digit < end; ++digit)
                unit = char16_t(unit * 16 + qMax(0, hexDigit(json[digit])));
            text += QChar(unit); // a surrogate pair comes as two escapes, unit by unit
            next = i + 6;
            break;
        }
        default:
            text += QLatin1Char(escape);
            break; // '"', '\\', '/'
        }
        run = next;
        i = next - 1;
    }
    if (run < end)
        text += QString::fromUtf8(json.constData() + run, end - run);
    return text;
}

} // namespace

std::optional<RepeatedKey> findRepeatedKey(const QByteArray& json)
{
    std::vector<Level> open;
    for (qsizetype i = 0; i < json.size(); ++i) {
        switch (json[i]) {
        case '"': {
            qsizetype end = i + 1;
            while (end < json.size() && json[end] != '"')
                end += json[end] == '\\' ? 2 : 1;
            if (!open.empty() && open.back().object && open.back().expectingKey) {
                Level& level = open.back();
                level.key = decoded(json, i + 1, qMin(end, json.size()));
                level.expectingKey = false;
                if (level.keys.contains(level.key))
                    return RepeatedKey{memberPath(open), i};
                level.keys.insert(level.key);
            }
            i = end;
            break;
        }
        case '{':
        case '[': {
            Level level;
            level.object = json[i] == '{';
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
