/*
 * Turns a JSON description of the shell's namespace (desktop, home, drives, shares and class
 * folders) into a NamespaceDescription, or throws a ShellError that says where it is wrong. The
 * file's bytes are read up to a size limit, then checked for syntax, repeated keys and an object
 * at the top, and only then walked key by key. The walk collects each accepted path in a list;
 * looking a path up on the host and judging the answer are separate steps that follow. What was
 * left out is filled in from the host last, after the listed paths have passed.
 * parseDescribedNamespace ends with the walk, so its caller gets paths not yet looked up and gaps
 * still empty.
 */
#include <names/DescriptionReader.h>

#include <drives/HostDrives.h>
#include <drives/HostStorage.h>
#include <host/UserDirectories.h>
#include <names/HostNames.h>
#include <names/JsonRepeatedKey.h>
#include <names/NamespaceMap.h>
#include <shell/ShellError.h>

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

// A description is a hand-written setting of a few lines; anything far larger is not one.
constexpr qint64 maximumDescriptionSize = 4 * 1024 * 1024;
// Names are shown whole in one line of a view. A volume label or a display name is at most
// as long as a host name (no file system allows a longer label); a share's name has a host
// name per part, and at most as many characters in all as a host path has bytes.
constexpr qsizetype longestName = 255;
constexpr qsizetype longestShareName = 4096;

// "line:column" (both from 1, the column in characters) of a byte offset into text.
QString lineAndColumn(const QByteArray& text, qsizetype offset)
{
    // An offset outside the text is moved to its nearer end, so -1 gives 1:1 and the loop below
    // cannot index past the bytes.
    offset = qBound<qsizetype>(0, offset, text.size());
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        // Unsigned, so that the mask below sees the plain bits of a byte above 0x7F whatever the
        // sign of char is.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            // UTF-8 continuation bytes (10xxxxxx) are passed over, so a character counts once, at
            // its first byte. In "a", line break, "é" the end is offset 4: the break sets 2:1,
            // 0xC3 makes it 2:2 and 0xA9 adds nothing.
            ++column;
        }
    }
    return QStringLiteral("%1:%2").arg(line).arg(column);
}

// Returns the error instead of throwing it, so that both the reader's fail() and
// checkDescribedPath word a fault alike. The three texts go into one arg() call: replaced one
// after another, a "%2" inside a file name would be taken for a placeholder.
ShellError fault(const QString& fileName, const QString& key, const QString& expectation)
{
    return ShellError(QStringLiteral("The namespace description \"%1\" is faulty: %2: expected %3.")
                          .arg(fileName, key, expectation));
}

// The place of a key as messages show it: "drives[0]" and "letter" give "drives[0].letter", while
// a key of the top level, where at is empty, stands alone as "desktop".
QString keyOf(const QString& at, QLatin1String name)
{
    return at.isEmpty() ? QString(name) : at + u'.' + name;
}

// Walks one parsed description and turns every fault into a ShellError that names the
// file, the key and what was expected. Its paths are collected, not looked up.
class DescriptionReader {
public:
    // paths is not owned and must outlive the reader. It is appended to and not cleared first, so
    // entries already in it stay.
    DescriptionReader(const QString& fileName, QVector<DescribedPath>* paths)
        : m_fileName(fileName), m_paths(paths)
    {
    }

    NamespaceDescription read(const QJsonObject& top);

private:
    // Being noreturn lets the callers go on after a failed check as if the value were good, for
    // example dereference an optional right after the test that it is set.
    [[noreturn]] void fail(const QString& key, const QString& expectation) const
    {
        throw fault(m_fileName, key, expectation);
    }

    void checkKeys(const QJsonObject& object, const QString& at,
                   std::initializer_list<QLatin1String> known) const;
    QJsonObject objectAt(const QJsonValue& value, const QString& key) const;
    QJsonArray arrayAt(const QJsonObject& object, QLatin1String name, const QString& at) const;
    std::optional<QString> string(const QJsonObject& object, QLatin1String name,
                                  const QString& at) const;
    // what says whose directory it is, such as "the drive D:". It plays no part in the checks and
    // is only passed on into the DescribedPath.
    std::optional<QByteArray> directory(const QJsonObject& object, QLatin1String name,
                                        const QString& at, const QString& what) const;
    // A name to be shown: no control character (NUL among them), at most longest long.
    void checkName(const QString& key, QStringView name, qsizetype longest,
                   const QString& what) const;

    // These three are const because list() takes a pointer to a const member, yet they do append
    // to the collected paths: constness does not reach through m_paths. at is the entry's own
    // place, such as "shares[1]", and prefixes the keys they report.
    DriveDescription drive(const QJsonObject& object, const QString& at) const;
    ShareDescription share(const QJsonObject& object, const QString& at) const;
    ClassFolderDescription folder(const QJsonObject& object, const QString& at) const;

    // The entries of the array `name`, each read by readEntry; an entry whose identity
    // (the value of identityKey, compared as identityOf says) repeats an earlier one's is
    // a fault.
    template <typename Entry, typename Identity>
    QVector<Entry> list(const QJsonObject& top, QLatin1String name, QLatin1String identityKey,
                        Entry (DescriptionReader::*readEntry)(const QJsonObject&, const QString&)
                            const,
                        Identity identityOf) const
    {
        // A missing key gives an empty list. A key that is there with null or another type is not
        // the same: it goes on to arrayAt and is a fault.
        QVector<Entry> entries;
        if (!top.contains(name))
            return entries;
        // Maps each identity to the index of the entry that had it first, so that the message can
        // point there. With the letter D in drives[0] and drives[2], the fault is reported at
        // drives[2].letter and names drives[0].
        QHash<QString, qsizetype> seen;
        const QJsonArray array = arrayAt(top, name, QString());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString at = QStringLiteral("%1[%2]").arg(name).arg(i);
            // The entry is fully checked before its identity is compared, so a malformed entry is
            // reported as such and not as a repetition.
            const Entry entry = (this->*readEntry)(objectAt(array.at(i), at), at);
            const QString identity = identityOf(entry);
            if (const auto earlier = seen.constFind(identity); earlier != seen.cend())
                fail(keyOf(at, identityKey),
                     QStringLiteral("a %1 that no other entry has; %2[%3] has it too")
                         .arg(identityKey, name)
                         .arg(*earlier));
            seen.insert(identity, i);
            entries.append(entry);
        }
        return entries;
    }

    QString m_fileName;
    QVector<DescribedPath>* m_paths;
};

void DescriptionReader::checkKeys(const QJsonObject& object, const QString& at,
                                  std::initializer_list<QLatin1String> known) const
{
    // Unknown keys are faults rather than ignored, since a misspelt optional key would otherwise
    // silently leave its default in force.
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (QLatin1String name : known)
            found = found || it.key() == name;
        if (found)
            continue;
        QStringList names;
        for (QLatin1String name : known)
            names << QString(name);
        // The last name is split off to stand after "or": name and path read "(name or path)".
        // takeLast needs a list that is not empty, and the wording needs at least two known names,
        // as the callers here pass.
        const QString last = names.takeLast();
        fail(at.isEmpty() ? it.key() : at + u'.' + it.key(),
             QStringLiteral("a known key (%1 or %2), not this one")
                 .arg(names.join(QStringLiteral(", ")), last));
    }
}

QJsonObject DescriptionReader::objectAt(const QJsonValue& value, const QString& key) const
{
    if (!value.isObject())
        fail(key, QStringLiteral("an object"));
    return value.toObject();
}

QJsonArray DescriptionReader::arrayAt(const QJsonObject& object, QLatin1String name,
                                      const QString& at) const
{
    const QJsonValue value = object.value(name);
    if (!value.isArray())
        fail(keyOf(at, name), QStringLiteral("an array"));
    return value.toArray();
}

std::optional<QString> DescriptionReader::string(const QJsonObject& object, QLatin1String name,
                                                 const QString& at) const
{
    const QJsonValue value = object.value(name);
    // Only a missing key counts as not given; an explicit null is no string and fails below.
    // Callers rely on this when they put a default in place of nullopt.
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        fail(keyOf(at, name), QStringLiteral("a string"));
    return value.toString();
}

// An absolute path, to be looked up as a directory. Each segment goes to the host through
// the lossless name mapping, so a description can name any host directory.
std::optional<QByteArray> DescriptionReader::directory(const QJsonObject& object,
                                                       QLatin1String name, const QString& at,
                                                       const QString& what) const
{
    const std::optional<QString> text = string(object, name, at);
    if (!text)
        return std::nullopt;
    const QString key = keyOf(at, name);
    if (!text->startsWith(u'/'))
        fail(
            key,
            QStringLiteral("an absolute path (one that begins with \"/\"), not \"%1\"").arg(*text));
    // Empty segments are dropped, so repeated and trailing slashes vanish: "//srv//data/" becomes
    // srv and data, and is joined again as "/srv/data".
    const QList<QStringView> segments = QStringView(*text).split(u'/', Qt::SkipEmptyParts);
    // Paths are matched against the drives' segment by segment, so each is written plainly.
    if (segments.contains(u".") || segments.contains(u".."))
        fail(key, QStringLiteral("an absolute path without \".\" or \"..\" segments, not \"%1\"")
                      .arg(*text));
    QByteArray path;
    try {
        for (QStringView segment : segments)
            path += '/' + nameToHost(segment);
    } catch (const ShellError& error) {
        // The mapping's own error knows neither the file nor the key, so it is thrown anew as a
        // fault at this key, with its reason kept in the text.
        fail(key, QStringLiteral("a path of host names; %1").arg(error.message()));
    }
    // "/" alone has no segments and would end up empty. An empty path must not leave here, because
    // read() and completedFromHost take an empty desktop or home to mean not given.
    if (path.isEmpty())
        path = "/";
    // Recorded only once the form is right. The text as written is kept beside the host path,
    // because messages show the former and the lookup needs the latter.
    m_paths->append(DescribedPath{key, *text, path, what});
    return path;
}

void DescriptionReader::checkName(const QString& key, QStringView name, qsizetype longest,
                                  const QString& what) const
{
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control)
            fail(key, QStringLiteral("%1 without control characters (such as NUL or a line "
                                     "break)")
                          .arg(what));
    }
    // size() counts UTF-16 units, so a character outside the basic plane counts as two. An empty
    // name passes; callers that need one check for that themselves.
    if (name.size() > longest)
        fail(key, QStringLiteral("%1 of at most %2 characters, not %3")
                      .arg(what)
                      .arg(longest)
                      .arg(name.size()));
}

DriveDescription DescriptionReader::drive(const QJsonObject& object, const QString& at) const
{
    checkKeys(object, at,
              {QLatin1String("letter"), QLatin1String("kind"), QLatin1String("medium"),
               QLatin1String("path"), QLatin1String("label")});
    DriveDescription drive;
    const std::optional<QString> letter = string(object, QLatin1String("letter"), at);
    // Lower case is refused, not converted, which is why list() can compare drive letters as they
    // stand. The size is tested before at(0), which must not be called on an empty string.
    if (!letter || letter->size() != 1 || letter->at(0) < u'C' || letter->at(0) > u'Z')
        fail(keyOf(at, QLatin1String("letter")), QStringLiteral("one capital letter from C to Z"));
    drive.letter = letter->at(0);

    const QString kind =
        string(object, QLatin1String("kind"), at).value_or(QStringLiteral("fixed"));
    if (kind == u"fixed")
        drive.kind = DriveKind::Fixed;
    else if (kind == u"removable")
        drive.kind = DriveKind::Removable;
    else if (kind == u"cdrom")
        drive.kind = DriveKind::CdRom;
    else if (kind == u"cdwriter")
        drive.kind = DriveKind::CdWriter;
    else
        fail(keyOf(at, QLatin1String("kind")),
             QStringLiteral("fixed, removable, cdrom or cdwriter, not \"%1\"").arg(kind));

    const QJsonValue medium = object.value(QLatin1String("medium"));
    // The type is checked first because toBool(true) gives its default for whatever is no bool:
    // "medium": "false" would otherwise count as true without a word.
    if (!medium.isUndefined() && !medium.isBool())
        fail(keyOf(at, QLatin1String("medium")), QStringLiteral("true or false"));
    drive.medium = medium.toBool(true);
    if (!drive.medium && drive.kind == DriveKind::Fixed)
        fail(keyOf(at, QLatin1String("medium")),
             QStringLiteral("true for a fixed drive (only removable, cdrom and cdwriter drives "
                            "can be without a medium)"));

    // The letter must be set by now, since the text passed along names the drive by it. share()
    // and folder() likewise read their names before their paths.
    const std::optional<QByteArray> path = directory(
        object, QLatin1String("path"), at, QStringLiteral("the drive %1:").arg(drive.letter));
    if (drive.medium && !path)
        fail(keyOf(at, QLatin1String("path")),
             QStringLiteral("the host directory of the drive's medium (a drive with a medium "
                            "needs a path)"));
    // Together with the check above this ties the two fields: hostPath is empty exactly when
    // medium is false.
    if (!drive.medium && path)
        fail(keyOf(at, QLatin1String("path")),
             QStringLiteral("no path for a drive without a medium"));
    drive.hostPath = path.value_or(QByteArray());
    drive.label = string(object, QLatin1String("label"), at).value_or(QString());
    checkName(keyOf(at, QLatin1String("label")), drive.label, longestName,
              QStringLiteral("a label"));
    return drive;
}

ShareDescription DescriptionReader::share(const QJsonObject& object, const QString& at) const
{
    checkKeys(object, at, {QLatin1String("name"), QLatin1String("path")});
    // Two backslashes, then at least two parts divided by single ones, with no slash:
    // \\server\share and \\server\share\sub match, \\server does not. In the JSON text each
    // backslash is itself written doubled.
    static const QRegularExpression form(QStringLiteral(R"(^\\\\[^\\/]+(\\[^\\/]+)+$)"));
    ShareDescription share;
    const std::optional<QString> name = string(object, QLatin1String("name"), at);
    if (!name || !form.match(*name).hasMatch())
        fail(keyOf(at, QLatin1String("name")),
             QStringLiteral("a share name of the form \\\\server\\share"));
    const QString nameKey = keyOf(at, QLatin1String("name"));
    // The form does not exclude control characters or bound the length, so both are checked here,
    // first for the whole name and then for each part: \\server\share\sub is checked as server,
    // share and sub.
    checkName(nameKey, *name, longestShareName, QStringLiteral("a share name"));
    for (QStringView part : QStringView(*name).split(u'\\', Qt::SkipEmptyParts))
        checkName(nameKey, part, longestName, QStringLiteral("a share name with parts"));
    share.name = *name;
    const std::optional<QByteArray> path = directory(
        object, QLatin1String("path"), at, QStringLiteral("the share %1").arg(share.name));
    if (!path)
        fail(keyOf(at, QLatin1String("path")), QStringLiteral("the host directory of the share"));
    share.hostPath = *path;
    return share;
}

ClassFolderDescription DescriptionReader::folder(const QJsonObject& object, const QString& at) const
{
    checkKeys(object, at,
              {QLatin1String("clsid"), QLatin1String("name"), QLatin1String("parent"),
               QLatin1String("path")});
    static const QRegularExpression form(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    ClassFolderDescription folder;
    const std::optional<QString> clsid = string(object, QLatin1String("clsid"), at);
    if (!clsid || !form.match(*clsid).hasMatch())
        fail(keyOf(at, QLatin1String("clsid")),
             QStringLiteral("a class identifier in braces, "
                            "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} of hexadecimal digits"));
    // The shell's own folders are known by these; a described one would stand in their place.
    const std::pair<const QString&, const char*> own[] = {
        {NamespaceMap::computerClsid, "Computer"},
        {NamespaceMap::networkClsid, "Network"},
        {NamespaceMap::desktopClsid, "the desktop"},
        {NamespaceMap::homeClsid, "the home folder"}};
    for (const auto& [taken, owner] : own) {
        // Compared without regard to case, as list() does for the described folders among
        // themselves; hexadecimal digits may be written either way.
        if (clsid->compare(taken, Qt::CaseInsensitive) == 0)
            fail(keyOf(at, QLatin1String("clsid")),
                 QStringLiteral("a class identifier of the folder's own; %1 is %2's")
                     .arg(*clsid, QLatin1String(owner)));
    }
    // Kept in the case it was written in; only comparisons ignore case.
    folder.clsid = *clsid;
    const std::optional<QString> name = string(object, QLatin1String("name"), at);
    if (!name || name->isEmpty())
        fail(keyOf(at, QLatin1String("name")), QStringLiteral("the folder's display name"));
    checkName(keyOf(at, QLatin1String("name")), *name, longestName,
              QStringLiteral("a display name"));
    folder.name = *name;
    const QString parent =
        string(object, QLatin1String("parent"), at).value_or(QStringLiteral("desktop"));
    if (parent == u"desktop")
        folder.parent = ClassFolderDescription::Parent::Desktop;
    else if (parent == u"computer")
        folder.parent = ClassFolderDescription::Parent::Computer;
    else
        fail(keyOf(at, QLatin1String("parent")),
             QStringLiteral("desktop or computer, not \"%1\"").arg(parent));
    // Unlike a share's, this path may be missing, and hostPath then stays without a value instead
    // of becoming an empty path.
    folder.hostPath = directory(object, QLatin1String("path"), at,
                                QStringLiteral("the folder \"%1\"").arg(folder.name));
    return folder;
}

NamespaceDescription DescriptionReader::read(const QJsonObject& top)
{
    checkKeys(top, QString(),
              {QLatin1String("desktop"), QLatin1String("home"), QLatin1String("drives"),
               QLatin1String("shares"), QLatin1String("folders")});
    NamespaceDescription description;

    // Being given depends on the key, not on there being entries: "drives": [] describes a
    // namespace without drives and still keeps completedFromHost from reading the mount table.
    description.drivesGiven = top.contains(QLatin1String("drives"));
    description.drives = list<DriveDescription>(
        top, QLatin1String("drives"), QLatin1String("letter"), &DescriptionReader::drive,
        [](const DriveDescription& drive) { return QString(drive.letter); });
    // Share names and class identifiers, like what they stand for, ignore case.
    description.shares = list<ShareDescription>(
        top, QLatin1String("shares"), QLatin1String("name"), &DescriptionReader::share,
        [](const ShareDescription& share) { return share.name.toCaseFolded(); });
    description.sharesGiven = top.contains(QLatin1String("shares"));
    description.folders = list<ClassFolderDescription>(
        top, QLatin1String("folders"), QLatin1String("clsid"), &DescriptionReader::folder,
        [](const ClassFolderDescription& folder) { return folder.clsid.toUpper(); });

    // The paths are collected in the order of these calls: drives, shares, folders, desktop, home.
    // parseNamespaceDescription checks them in that order, so of several bad paths the first in it
    // is the one reported.
    description.desktop =
        directory(top, QLatin1String("desktop"), QString(), QStringLiteral("the desktop"))
            .value_or("");
    description.home =
        directory(top, QLatin1String("home"), QString(), QStringLiteral("the home folder"))
            .value_or("");
    return description;
}

// What the description leaves to the host. With drives given the mount table is not read
// at all, so that a described namespace does not depend on the machine it runs on; its
// shares are then only the described.
NamespaceDescription completedFromHost(NamespaceDescription description)
{
    // Empty means not described, as directory() gives at least "/" for a path that is there.
    if (description.desktop.isEmpty())
        description.desktop = hostDesktopDirectory();
    if (description.home.isEmpty())
        description.home = hostHomeDirectory();
    if (!description.drivesGiven) {
        HostDrives host = assignDriveLetters(readHostStorage());
        description.drives = std::move(host.drives);
        // Described shares replace the host's as a whole; the two lists are not merged. Without
        // the test, the host's shares would overwrite them.
        if (!description.sharesGiven)
            description.shares = std::move(host.shares);
    }
    return description;
}

} // namespace

NamespaceDescription parseDescribedNamespace(const QByteArray& json, const QString& fileName,
                                             QVector<DescribedPath>* paths)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Told apart from the other parse errors because such text may be well-formed JSON. The three
    // levels are the top object, an array such as drives, and an entry in it.
    if (error.error == QJsonParseError::DeepNesting)
        throw ShellError(QStringLiteral("The namespace description \"%1\" is faulty at %2: it "
                                        "nests arrays and objects too deeply; expected a "
                                        "description, which nests three levels deep.")
                             .arg(fileName, lineAndColumn(json, error.offset)));
    if (error.error != QJsonParseError::NoError)
        throw ShellError(
            QStringLiteral("The namespace description \"%1\" is not valid JSON at "
                           "%2: %3.")
                .arg(fileName, lineAndColumn(json, error.offset), error.errorString()));
    // Searched for in the raw bytes, since a parsed object holds one value per key and no longer
    // shows that a key was repeated. It comes after the syntax check, so it sees only text that
    // has parsed.
    if (const auto repeated = findRepeatedKey(json))
        throw ShellError(QStringLiteral("The namespace description \"%1\" is faulty: %2: expected "
                                        "each key once in an object; it is given again at %3.")
                             .arg(fileName, repeated->path, lineAndColumn(json, repeated->offset)));
    // object() of a document that holds an array is an empty object, so without this check "[]"
    // would pass as a description that leaves everything to the host.
    if (!document.isObject())
        throw ShellError(QStringLiteral("The namespace description \"%1\" is faulty: the top "
                                        "level: expected an object.")
                             .arg(fileName));
    return DescriptionReader(fileName, paths).read(document.object());
}

PathAnswer lookUpDescribedPath(const QByteArray& hostPath)
{
    struct stat status {};
    // stat follows symbolic links, so a link to a directory counts as a directory and a dangling
    // one gives ENOENT. The call may block on a mount that does not respond; it uses nothing but
    // its argument, so it can be made apart from the parsing.
    if (::stat(hostPath.constData(), &status) != 0)
        return PathAnswer{errno, false};
    return PathAnswer{0, S_ISDIR(status.st_mode)};
}

namespace {

// A written path as the user can read it: characters that show nothing (private-use ones,
// which stand for a host name's bytes, controls, format characters, unassigned ones) are
// written as <U+XXXX>.
QString visible(const QString& text)
{
    QString shown;
    // Goes by code points rather than UTF-16 units, so that a character made of a surrogate pair
    // is classed and copied as one.
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_PrivateUse:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_NotAssigned:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            // At least four digits, padded with zeros: the bell character becomes <U+0007> and a
            // zero width space <U+200B>. toUpper is there for the digits, which arg() writes in
            // lower case.
            shown += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
            break;
        default:
            shown += QString::fromUcs4(&c, 1);
        }
    }
    return shown;
}

} // namespace

void checkDescribedPath(const QString& fileName, const DescribedPath& path,
                        const PathAnswer& answer)
{
    // The path is shown as it was written in the description, not as the host bytes that were
    // looked up, so that the user can find it in the file.
    const QString written = visible(path.written);
    QString expected;
    // The error is looked at before the directory flag, which says something only when the lookup
    // succeeded. Returning normally means the path is an existing directory.
    if (answer.error == ENOENT)
        expected = QStringLiteral("an existing directory; \"%1\" does not exist").arg(written);
    else if (answer.error != 0)
        expected = QStringLiteral("an existing directory; \"%1\": %2")
                       .arg(written, ShellError::reasonOf(answer.error));
    else if (!answer.directory)
        expected = QStringLiteral("a directory; \"%1\" is not a directory").arg(written);
    else
        return;
    throw fault(fileName, path.key, expected);
}

NamespaceDescription parseNamespaceDescription(const QByteArray& json, const QString& fileName)
{
    QVector<DescribedPath> paths;
    NamespaceDescription description = parseDescribedNamespace(json, fileName, &paths);
    // All paths are checked before the host is asked for the rest, so a faulty description fails
    // without the mount table being read. Directories that completedFromHost adds do not pass
    // through this check.
    for (const DescribedPath& path : std::as_const(paths))
        checkDescribedPath(fileName, path, lookUpDescribedPath(path.hostPath));
    return completedFromHost(std::move(description));
}

NamespaceDescription readNamespaceDescription(const QString& fileName)
{
    return parseNamespaceDescription(readDescriptionFile(fileName), fileName);
}

QByteArray readDescriptionFile(const QString& fileName)
{
    // Takes the error number as an argument instead of reading errno itself, because close() may
    // change errno between the failure and the throw.
    const auto unreadable = [&fileName](int error) {
        return ShellError(QStringLiteral("Cannot read the namespace description \"%1\": %2.")
                              .arg(fileName, ShellError::reasonOf(error)));
    };
    // Without blocking: a FIFO, a device or a socket named by mistake is no description, and
    // opening one would wait for a writer that never comes.
    const int fd =
        ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw unreadable(errno);
    struct stat status {};
    // Opening a directory read-only succeeds, so it is only found out here. The check is made on
    // the open descriptor, so it is about the very file that is read below, even if the name is
    // replaced meanwhile.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        const bool isDirectory = S_ISDIR(status.st_mode);
        // status starts zeroed and a successful fstat sets the file type bits, so a mode of 0
        // means that fstat failed. Only then does the saved error mean anything.
        const bool statted = status.st_mode != 0;
        ::close(fd);
        if (!statted)
            throw unreadable(error);
        if (isDirectory)
            throw unreadable(EISDIR);
        throw ShellError(QStringLiteral("Cannot read the namespace description \"%1\": it is "
                                        "not a regular file (a named pipe, device or socket).")
                             .arg(fileName));
    }
    ::fcntl(fd, F_SETFL, 0); // reads of a regular file wait as they would have
    QByteArray json;
    char buffer[64 * 1024];
    // The size is bounded by what is read, not by what fstat said, so a file that grows meanwhile
    // is caught too. A file of exactly 4 MiB goes round once more, reads 0 bytes and is accepted;
    // one byte more ends the loop above the limit, and at most one buffer is read beyond it.
    while (json.size() <= maximumDescriptionSize) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read before any byte came is no failure; the read is simply
        // made again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw unreadable(error);
        }
        if (n == 0)
            break;
        json.append(buffer, qsizetype(n));
    }
    ::close(fd);
    // The loop also ends here with too much read, and the bytes are then only the beginning of the
    // file. They must be refused, not parsed, or the user would be told of a syntax error at the
    // place of the cut.
    if (json.size() > maximumDescriptionSize)
        throw ShellError(QStringLiteral("The namespace description \"%1\" is larger than %2 MiB; "
                                        "expected a short JSON file.")
                             .arg(fileName)
                             .arg(maximumDescriptionSize / (1024 * 1024)));
    return json;
}

} // namespace shell
