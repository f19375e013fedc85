#include "IconCache.h"

#include <QCoreApplication>
#include <QTimer>

namespace controls {
namespace {

// How many names one turn of the event loop loads.
constexpr int NamesPerTurn = 4;
constexpr int SmallIconSize = 16;

} // namespace

IconCache& IconCache::instance()
{
    // Owned by the application object, so that the icons go before the GUI does.
    static IconCache* cache = new IconCache(QCoreApplication::instance());
    return *cache;
}

IconCache::IconCache(QObject* parent) : QObject(parent)
{
}

QIcon IconCache::icon(const QString& name)
{
    if (const auto found = m_icons.constFind(name); found != m_icons.cend())
        return *found;
    if (!m_queued.contains(name)) {
        m_queued.insert(name);
        m_pending.append(name);
    }
    if (!m_scheduled) {
        m_scheduled = true;
        QTimer::singleShot(0, this, &IconCache::loadPending);
    }
    return {};
}

void IconCache::loadPending()
{
    m_scheduled = false;
    for (int i = 0; i < NamesPerTurn && !m_pending.isEmpty(); ++i) {
        const QString name = m_pending.takeFirst();
        m_queued.remove(name);
        QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull())
            icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
        icon.pixmap(SmallIconSize); // renders once, into the pixmap cache
        m_icons.insert(name, icon);
    }
    if (!m_pending.isEmpty()) {
        m_scheduled = true;
        QTimer::singleShot(0, this, &IconCache::loadPending);
    }
    emit iconsLoaded();
}

} // namespace controls
