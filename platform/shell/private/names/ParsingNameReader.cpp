/*
 * Turns a parsing name into a root, an index into the description where the root needs one, and a
 * list of host names below it. The prefix picks the root: a class identifier, a drive letter or a
 * share name. What follows the prefix is then split at backslashes and checked the same way for
 * every root, except that a class folder nested under Computer is read by a recursive call.
 * Failure at any step gives nullopt, never a partly filled location.
 */
#include <names/ParsingNameReader.h>

#include <names/HostNames.h>

namespace shell {

using Root = ItemLocation::Root;

namespace {

// Splits the part of a parsing name below its root into host names, reading "." and ".."
// as the shell does; nothing when a segment cannot be a host name.
std::optional<QList<QByteArray>> parseSegments(QStringView rest)
{
    QList<QByteArray> segments;
    // Skipping empty parts makes doubled and trailing backslashes harmless: "\a\\b\" gives a, b.
    for (QStringView part : rest.split(u'\\', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // At the root ".." has nothing to remove and is ignored, so "C:\..\a" reads as "C:\a".
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        QByteArray host = nameToHost(part);
        // A slash would turn one segment into several host path components, and a NUL is what
        // marks the ids of virtual children.
        if (host.isEmpty() || host.contains('/') || host.contains('\0'))
            return std::nullopt;
        segments.append(std::move(host));
    }
    return segments;
}

} // namespace

std::optional<ItemLocation> ParsingNameReader::read(const QString& parsingName) const
{
    ItemLocation location;
    QStringView rest;
    const QStringView name(parsingName);
    if (name.startsWith(u"::{")) {
        const qsizetype close = name.indexOf(u'}');
        if (close < 0)
            return std::nullopt;
        // Keeps both braces: in "::{AB}" close is 5, so four characters from index 2 give "{AB}".
        const QString clsid = name.mid(2, close - 1).toString();
        rest = name.mid(close + 1);
        if (clsid.compare(NamespaceMap::computerClsid, Qt::CaseInsensitive) == 0) {
            location.root = Root::Computer;
            if (rest.startsWith(u"\\::{")) {
                const auto inner = read(rest.mid(1).toString());
                if (!inner || inner->root != Root::ClassFolder ||
                    m_map.description().folders.at(inner->index).parent !=
                        ClassFolderDescription::Parent::Computer)
                    return std::nullopt;
                return inner;
            }
        } else if (clsid.compare(NamespaceMap::networkClsid, Qt::CaseInsensitive) == 0) {
            location.root = Root::Network;
        } else if (clsid.compare(NamespaceMap::desktopClsid, Qt::CaseInsensitive) == 0) {
            location.root = Root::Desktop;
        } else if (clsid.compare(NamespaceMap::homeClsid, Qt::CaseInsensitive) == 0) {
            location.root = Root::Home;
        } else {
            location.root = Root::ClassFolder;
            location.index = m_map.classFolder(clsid);
            if (location.index < 0)
                return std::nullopt;
        }
    } else if (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter()) {
        location.root = Root::Drive;
        const QChar letter = name.at(0).toUpper();
        for (int i = 0; i < m_map.description().drives.size(); ++i) {
            if (m_map.description().drives.at(i).letter == letter)
                location.index = i;
        }
        if (location.index < 0)
            return std::nullopt;
        rest = name.mid(2);
    } else if (name.startsWith(u"\\\\")) {
        // Share names may have more than two parts ("\\nas\export\photos"): the longest
        // share name that the parsing name begins with wins.
        location.root = Root::Share;
        qsizetype matched = 0;
        for (int i = 0; i < m_map.description().shares.size(); ++i) {
            const QString& share = m_map.description().shares.at(i).name;
            // The match must end at a backslash or the name's end, so "\\nas\export" does not
            // claim "\\nas\exports\a". The size test comes first because at() may not index past
            // the end.
            if (share.size() > matched && name.startsWith(share, Qt::CaseInsensitive) &&
                (name.size() == share.size() || name.at(share.size()) == u'\\')) {
                location.index = i;
                matched = share.size();
            }
        }
        if (location.index < 0)
            return std::nullopt;
        rest = name.mid(matched);
    } else {
        return std::nullopt;
    }
    // Refuses text glued to the prefix, such as "C:a"; "C:" alone passes and means the drive
    // itself.
    if (!rest.isEmpty() && !rest.startsWith(u'\\'))
        return std::nullopt;
    auto segments = parseSegments(rest);
    if (!segments)
        return std::nullopt;
    location.segments = std::move(*segments);
    // Segments need a host directory to start from, but a drive is accepted without one. The check
    // needs root and index already set.
    if (!location.segments.isEmpty() && !m_map.rootDirectory(location) &&
        location.root != Root::Drive)
        return std::nullopt;
    return location;
}

} // namespace shell
