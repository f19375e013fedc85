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

    // Names are tried in order before any is cut to its generic form: a PDF (which the
    // theme has no icon of) shows as a document, not as a blank application page; an
    // emblem is drawn over the icon.
    void namesInOrderAndEmblems_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("shown"); // the theme name the icon comes from
        QTest::addColumn<bool>("marked");   // drawn differently from its first name's icon
        QTest::newRow("PDF") << "application-pdf x-office-document"
                             << "x-office-document" << false;
        QTest::newRow("archive") << "application-zip package-x-generic"
                                 << "package-x-generic" << false;
        QTest::newRow("link to a folder") << "folder +emblem-symbolic-link"
                                          << "" << true;
        // The themes seldom hold the inode icons: what stands in for them is drawn.
        QTest::newRow("executable")
            << "application-x-executable application-octet-stream application-x-generic"
            << "application-x-executable" << false;
        QTest::newRow("pipe") << "inode-fifo emblem-synchronizing"
                              << "emblem-synchronizing" << false;
        QTest::newRow("socket") << "inode-socket emblem-shared"
                                << "emblem-shared" << false;
        QTest::newRow("character device") << "inode-chardevice application-x-firmware"
                                          << "application-x-firmware" << false;
        QTest::newRow("block device") << "inode-blockdevice drive-harddisk"
                                      << "drive-harddisk" << false;
    }
    void namesInOrderAndEmblems()
    {
        QFETCH(QString, names);
        QFETCH(QString, shown);
        QFETCH(bool, marked);
        IconCache& cache = IconCache::instance();
        const auto loaded = [&](const QString& iconNames) {
            QIcon icon = cache.icon(iconNames);
            if (icon.isNull())
                QTest::qWaitFor([&] { return !(icon = cache.icon(iconNames)).isNull(); });
            return icon;
        };
        const QIcon icon = loaded(names);
        QVERIFY(!icon.isNull());
        if (!shown.isEmpty())
            QCOMPARE(icon.name(), shown);
        if (marked) {
            const QString plain = names.section(QLatin1Char(' '), 0, 0);
            QVERIFY(icon.pixmap(16).toImage() != loaded(plain).pixmap(16).toImage());
        }
    }
};

QTEST_MAIN(tst_IconCache)
#include "tst_iconcache.moc"
