#include <views/IconCache.h>

#include <QTest>

using controls::IconCache;

// The icon cache on a session that names no real icon theme (the offscreen platform names
// only hicolor, as a bare X session does): every name the shell hands out still gets a
// picture, from an installed theme or its generic form.
class tst_IconCache : public QObject {
    Q_OBJECT
private slots:
    void everyNameGetsAnIcon_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder") << "folder";
        QTest::newRow("computer") << "computer";
        QTest::newRow("optical drive") << "drive-optical";
        QTest::newRow("MIME type the theme lacks") << "image-jpeg";
        QTest::newRow("unknown name") << "no-such-icon-in-any-theme";
    }
    void everyNameGetsAnIcon()
    {
        QFETCH(QString, name);
        IconCache& cache = IconCache::instance();
        QIcon icon = cache.icon(name);
        // A name is loaded on a later turn of the event loop.
        if (icon.isNull())
            QTRY_VERIFY(!(icon = cache.icon(name)).isNull());
        QVERIFY2(!icon.pixmap(16).isNull(), qPrintable(name + " has no 16-pixel picture"));
    }
};

QTEST_MAIN(tst_IconCache)
#include "tst_iconcache.moc"
