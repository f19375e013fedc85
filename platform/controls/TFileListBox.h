#pragma once

#include <Control.h>

#include <ItemIdList.h>

#include <QRegularExpression>
#include <chrono>

namespace controls {
class FolderListModel;
class ItemListView;
} // namespace controls

// A list box of the files of one directory: ordinary files that match the mask (hidden
// files, directories and devices are not listed), in name order, without glyphs. It fills
// asynchronously and refreshes itself when the directory's files change. GUI thread only.
class TFileListBox : public forms::Control {
public:
    explicit TFileListBox(forms::Component* owner);
    static const forms::ClassInfo& classInfo();

    // The path name of the directory shown ("C:\a"), or empty when none could be chosen.
    QString Directory() const { return m_directory; }
    // Enters the directory as ApplyFilePath does, and throws shell::ShellError likewise.
    void setDirectory(const QString& directory);
    QString mask() const { return m_mask; }
    // Semicolon-separated wildcards; "*.*" (the default) matches every file, names without a
    // dot included.
    void setMask(const QString& mask);
    int itemHeight() const;
    void setItemHeight(int height);

    // Makes the list show the directory the path names. An empty path does nothing; the
    // directory already shown leaves the list as it is; a file's path shows its directory and
    // selects the file. Throws shell::ShellError, with the list unchanged, when the directory
    // cannot be entered.
    void ApplyFilePath(const QString& path);
    // The name of the file to select once the listing holds it (from a file's path).
    QString pendingSelection() const { return m_pendingSelection; }

    controls::FolderListModel* model() const { return m_model; }
    controls::ItemListView* view() const { return m_view; }

    void loaded() override;

protected:
    void applyColor(const QColor& color) override;

private:
    // ApplyFilePath with the time the drive is given to answer.
    void applyFilePath(const QString& path, std::chrono::milliseconds bound);
    void show(const shell::ItemIdList& directory);
    void selectPending();
    bool passes(QStringView name) const;

    controls::ItemListView* m_view;
    controls::FolderListModel* m_model;
    QString m_directory;
    shell::ItemIdList m_idList;
    bool m_shown = false;
    QString m_mask = QStringLiteral("*.*");
    QList<QRegularExpression> m_patterns; // empty: every name
    QString m_pendingSelection;
};
