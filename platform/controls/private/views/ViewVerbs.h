#pragma once

#include <QByteArray>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

class QAbstractItemView;
class QKeyEvent;

namespace controls {

// The verbs a shell view asks its component for (its menu, refresh, trash, the clipboard,
// the parent folder, files dropped on it), one object for the tree, the shell list and its
// details view alike: the component connects to one set of signals, and the list's two views
// share one object, so a key or a menu acts the same whichever view is shown. GUI thread
// only.
class ViewVerbs : public QObject {
    Q_OBJECT
public:
    explicit ViewVerbs(QObject* parent = nullptr) : QObject(parent) {}

    // Emits the signal of one of the shell views' keys (ViewKeys.h) for `view` and accepts
    // the event; false for any other key, which the view's base class then handles.
    bool emitKey(QAbstractItemView* view, QKeyEvent* event);

    // Where files dropped on the item at index (invalid: beside the items) would go, as a
    // host path; none where it has none. The views refuse a drag of a folder into itself.
    using DropPlace = std::function<std::optional<QByteArray>(const QModelIndex&)>;
    void setDropPlace(DropPlace place) { m_dropPlace = std::move(place); }
    std::optional<QByteArray> dropPlace(const QModelIndex& index) const
    {
        return m_dropPlace ? m_dropPlace(index) : std::nullopt;
    }

signals:
    // The menu of the item at index (invalid: of the folder the view shows, or none).
    void contextMenuRequested(const QModelIndex& index, const QPoint& globalPos);
    void refreshRequested();
    // Delete, Ctrl+C, Ctrl+X, Ctrl+V, and (Backspace, Alt+Up) the parent folder: for the
    // chosen items.
    void trashRequested();
    void copyRequested();
    void cutRequested();
    void pasteRequested();
    void parentRequested();
    // Files dropped from another program or view (their host paths), on the item at index
    // (invalid: beside the items); the drag's source is told they were copied, so it never
    // removes them itself, whatever the user then chooses.
    void filesDropped(const QModelIndex& index, const QList<QByteArray>& sources,
                      const QPoint& globalPos);

private:
    DropPlace m_dropPlace;
};

} // namespace controls
