#pragma once

#include <shell/ItemIdList.h>

#include <QString>

// A shell folder as the shell controls hand it out: its absolute identifier list and its
// path name. A value: it reads the namespace when asked, so it stays
// valid while the item exists. GUI thread only.
class TShellFolder {
public:
    explicit TShellFolder(shell::ItemIdList idList) : m_idList(std::move(idList)) {}

    const shell::ItemIdList& idList() const { return m_idList; }
    // The desktop's name for parsing; the normal display name when that is a class
    // identifier ("::{...}"). Throws shell::ShellError when the item is gone.
    QString PathName() const;

    static QString pathNameOf(const shell::ItemIdList& idList);

private:
    shell::ItemIdList m_idList;
};
