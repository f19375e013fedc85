#pragma once

#include <names/NamespaceMap.h>

namespace shell {

// Reads a parsing name (C:\a\b, \\server\share\a, ::{CLSID}\name) into a location
// by its syntax alone: drive letters and class identifiers in any case, "." and ".." as the
// shell reads them, the longest matching share name. GUI thread only, like the map.
class ParsingNameReader {
public:
    explicit ParsingNameReader(const NamespaceMap& map) : m_map(map) {}
    std::optional<ItemLocation> read(const QString& parsingName) const;

private:
    const NamespaceMap& m_map;
};

} // namespace shell
