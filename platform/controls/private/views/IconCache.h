#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace controls {

// Theme icons by name, for every shell control of the process. A name is looked up and its
// small pixmap rendered once, a few names per turn of the event loop, so that a view showing
// many kinds of item does not wait for the theme; until then icon() gives a null icon and
// iconsLoaded() tells the views to repaint. GUI thread only.
class IconCache : public QObject {
    Q_OBJECT
public:
    static IconCache& instance();

    // The icon of the first of these theme names (separated by spaces) that the theme has,
    // with the emblems named after "+" drawn over it; a null icon while it is being loaded.
    QIcon icon(const QString& name);
    // The icon of the first of these theme names that the theme has, looked up at once: for
    // the few icons of a menu.
    QIcon iconNow(const QStringList& names);

signals:
    void iconsLoaded();

private:
    explicit IconCache(QObject* parent);
    void loadPending();

    QHash<QString, QIcon> m_icons; // GUI thread only
    QStringList m_pending;
    QSet<QString> m_queued;
    bool m_scheduled = false;
};

} // namespace controls
