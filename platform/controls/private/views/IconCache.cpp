#include <views/IconCache.h>

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace controls {
namespace {

// How many names one turn of the event loop loads.
constexpr int NamesPerTurn = 4;
constexpr int SmallIconSize = 16;

// Themes to fall back on, best first, when the platform names none (a bare X session or
// the offscreen platform name no theme, and search only Qt's resources).
const char* const FallbackThemes[] = {"Adwaita", "breeze", "oxygen", "Tango", "hicolor"};

// Makes sure the theme lookups have a theme to read: the platform's when it names one that
// is installed, otherwise the first installed fallback found in the XDG data directories.
void ensureIconTheme()
{
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& dataDirectory :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(dataDirectory).filePath(QStringLiteral("icons"));
        if (!searchPaths.contains(icons))
            searchPaths.append(icons);
    }
    QIcon::setThemeSearchPaths(searchPaths);
    const auto installed = [](const QString& theme) {
        return !theme.isEmpty() &&
               !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                       QStringLiteral("icons/%1/index.theme").arg(theme))
                    .isEmpty();
    };
    // hicolor is every theme's last resort and holds almost no icons of its own: a
    // platform that names it has named no real theme.
    const QString platformTheme = QIcon::themeName();
    if (platformTheme != QLatin1String("hicolor") && installed(platformTheme))
        return;
    for (const char* theme : FallbackThemes) {
        if (installed(QLatin1String(theme))) {
            QIcon::setThemeName(QLatin1String(theme));
            break;
        }
    }
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

// The icon that names (see IconCache::icon) ask for: the first name the theme has, the
// emblems drawn over its lower right quarter.
QIcon themeIcon(const QString& names)
{
    QIcon icon;
    QList<QIcon> emblems;
    const QStringList parts = names.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& name : parts) {
        if (name.startsWith(QLatin1Char('+'))) {
            if (const QIcon emblem = QIcon::fromTheme(name.mid(1)); !emblem.isNull())
                emblems << emblem;
        } else if (icon.isNull()) {
            icon = QIcon::fromTheme(name);
        }
    }
    // Then the generic form of the first name, as themes name them: a MIME type's icon
    // name such as "image-jpeg" falls back on "image-x-generic"; then a plain page.
    if (icon.isNull() && !parts.isEmpty()) {
        const qsizetype dash = parts.first().indexOf(QLatin1Char('-'));
        if (dash > 0)
            icon = QIcon::fromTheme(parts.first().left(dash) + QStringLiteral("-x-generic"));
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    if (emblems.isEmpty() || icon.isNull())
        return icon;
    QIcon marked;
    for (const int size : {SmallIconSize, 2 * SmallIconSize}) {
        QPixmap pixmap = icon.pixmap(size);
        QPainter painter(&pixmap);
        const QRect corner(size / 2, size / 2, size / 2, size / 2);
        for (const QIcon& emblem : std::as_const(emblems))
            emblem.paint(&painter, corner);
        painter.end();
        marked.addPixmap(pixmap);
    }
    return marked;
}

} // namespace

IconCache& IconCache::instance()
{
    // Owned by the application object, so that the icons go before the GUI does; made again
    // for a later application object.
    static QPointer<IconCache> cache;
    if (!cache)
        cache = new IconCache(QCoreApplication::instance());
    return *cache;
}

IconCache::IconCache(QObject* parent) : QObject(parent)
{
    ensureIconTheme();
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

QIcon IconCache::iconNow(const QStringList& names)
{
    for (const QString& name : names) {
        if (const auto found = m_icons.constFind(name); found != m_icons.cend() && !found->isNull())
            return *found;
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull()) {
            m_icons.insert(name, icon);
            return icon;
        }
    }
    return {};
}

void IconCache::loadPending()
{
    m_scheduled = false;
    for (int i = 0; i < NamesPerTurn && !m_pending.isEmpty(); ++i) {
        const QString name = m_pending.takeFirst();
        m_queued.remove(name);
        QIcon icon = themeIcon(name);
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
