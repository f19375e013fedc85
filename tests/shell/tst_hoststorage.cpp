/*
 * Checks the readers that turn text from the kernel, udev and fstab into a description of a host's
 * storage. The single parsers are fed literal bytes first, then readDeviceLabels runs on links
 * made in a temporary directory, and readHostStorage runs on host trees kept with the sources,
 * where all the pieces have to agree. The cases share no state, so one can run alone or in a
 * different order. Only the hasMedium cases look at real paths of the machine running the tests.
 */
#include <drives/HostStorage.h>

#include <shell/ShellError.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace shell;

// Qt Test calls the private slots in the order declared here. A slot named like another plus _data
// fills a table, and its partner then runs once per row, fetching the columns by name and type.
class tst_HostStorage : public QObject {
    Q_OBJECT
private slots:
    void parsesMountInfo_data();
    void parsesMountInfo();
    void parsesCdromInfo();
    void parsesUdevRecords_data();
    void parsesUdevRecords();
    void parsesFstabHints();
    void readsDeviceLabels();
    void readsAHostsStorage();
    void findsNoMediumInWhatIsNoDrive_data();
    void findsNoMediumInWhatIsNoDrive();
};

namespace {

// /proc/sys/dev/cdrom/info with the drives in the kernel's order (newest first).
QByteArray cdromInfo(const QByteArray& names, const QByteArray& writesCdR)
{
    // Each drive is a column: the n-th value of a row belongs to the n-th drive name. names and
    // writesCdR therefore need the same number of tab-separated entries, and two of them to match
    // the fixed rows.
    return "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\n"
           "drive name:\t\t" +
           names +
           "\n"
           "drive speed:\t\t24\t24\n"
           "Can close tray:\t\t1\t1\n"
           "Can write CD-R:\t\t" +
           writesCdR +
           "\n"
           "Can write CD-RW:\t\t" +
           writesCdR +
           "\n"
           "Can read DVD:\t\t1\t1\n\n";
}

} // namespace

void tst_HostStorage::parsesMountInfo_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("mountPoint");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QByteArray>("device");

    // A lone "-" ends the optional fields. With none of them, the type is the eighth field of the
    // line.
    QTest::newRow("no optional fields")
        << QByteArray("28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard") << QByteArray("/")
        << QByteArray("ext4") << QByteArray("/dev/vda") << QByteArray("/") << QByteArray("254:0");
    // Two optional fields push the type from the eighth place to the tenth, so type and source
    // have to be found from the dash and not by counting from the front.
    QTest::newRow("several optional fields")
        << QByteArray("36 35 98:0 /sub /mnt2 rw,noatime master:1 shared:7 - ext3 /dev/root rw")
        << QByteArray("/mnt2") << QByteArray("ext3") << QByteArray("/dev/root")
        << QByteArray("/sub") << QByteArray("98:0");
    // The kernel writes blanks and backslashes in paths as three octal digits: \040 is a space and
    // \134 a backslash (doubled here for C++). The x after the decoded backslash must stay as it
    // is.
    QTest::newRow("space and backslash")
        << QByteArray("40 28 8:17 / /media/my\\040disk\\134x rw - vfat /dev/sdb1 rw")
        << QByteArray("/media/my disk\\x") << QByteArray("vfat") << QByteArray("/dev/sdb1")
        << QByteArray("/") << QByteArray("8:17");
    // Root, mount point and source each carry an escape. Splitting has to come before decoding, or
    // the decoded tab, newline and space would be taken for ends of fields and lines.
    QTest::newRow("tab and newline")
        << QByteArray("41 28 0:50 /a\\011b /mnt/c\\012d rw - cifs //srv/my\\040share rw")
        << QByteArray("/mnt/c\nd") << QByteArray("cifs") << QByteArray("//srv/my share")
        << QByteArray("/a\tb") << QByteArray("0:50");
    // An escape needs three digits: \b has none and \12 only two, so both pass through unchanged.
    QTest::newRow("backslash without digits stays")
        << QByteArray("42 28 8:1 / /mnt/a\\b\\12 rw - ext4 /dev/sdc1 rw")
        << QByteArray("/mnt/a\\b\\12") << QByteArray("ext4") << QByteArray("/dev/sdc1")
        << QByteArray("/") << QByteArray("8:1");
}

void tst_HostStorage::parsesMountInfo()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, mountPoint);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, root);
    QFETCH(QByteArray, device);
    // A line that is not a mount line around it is passed over.
    const QVector<MountEntry> mounts = parseMountInfo("garbage\n" + line + "\n\n");
    // A mismatch leaves the slot here, so the entry below is not read from an empty vector.
    QCOMPARE(mounts.size(), 1);
    QCOMPARE(mounts[0].mountPoint, mountPoint);
    QCOMPARE(mounts[0].fileSystemType, type);
    QCOMPARE(mounts[0].source, source);
    QCOMPARE(mounts[0].root, root);
    QCOMPARE(mounts[0].deviceNumber, device);
}

void tst_HostStorage::parsesCdromInfo()
{
    // sr1 is in the first column and gets the 1, sr0 in the second gets the 0. The result keeps
    // the order of the names row and is not sorted.
    const QVector<OpticalDrive> drives = parseCdromInfo(cdromInfo("sr1\tsr0", "1\t0"));
    QCOMPARE(drives.size(), 2);
    QCOMPARE(drives[0].deviceName, QByteArray("sr1"));
    QVERIFY(drives[0].canWriteCdR);
    QCOMPARE(drives[1].deviceName, QByteArray("sr0"));
    QVERIFY(!drives[1].canWriteCdR);
    // Empty text means no drives and is not an error.
    QVERIFY(parseCdromInfo(QByteArray()).isEmpty());
}

void tst_HostStorage::parsesUdevRecords_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ignore");

    // ID_FS_LABEL_ENC is preferred to ID_FS_LABEL, where the space has become an underscore. \x20
    // gives a space and \x2f a slash. The S: and G: lines and the type add nothing.
    QTest::newRow("encoded label wins") << QByteArray("S:disk/by-label/My\\x20Disk\n"
                                                      "E:ID_FS_LABEL=My_Disk\n"
                                                      "E:ID_FS_LABEL_ENC=My\\x20Disk\\x2fA\n"
                                                      "E:ID_FS_TYPE=vfat\nG:systemd\n")
                                        << QStringLiteral("My Disk/A") << QString() << false;
    // The last escape ends with the value itself, which catches a decoder that stops looking one
    // byte too early.
    QTest::newRow("escape at the end") << QByteArray("E:ID_FS_LABEL_ENC=Backup\\x20\\x282\\x29\n")
                                       << QStringLiteral("Backup (2)") << QString() << false;
    QTest::newRow("plain label only")
        << QByteArray("E:ID_FS_LABEL=STICK\n") << QStringLiteral("STICK") << QString() << false;
    // The udisks name is kept beside the file system's label and does not replace it.
    QTest::newRow("udisks hints") << QByteArray("E:ID_FS_LABEL_ENC=ESP\nE:UDISKS_NAME=EFI System\n"
                                                "E:UDISKS_IGNORE=1\n")
                                  << QStringLiteral("ESP") << QStringLiteral("EFI System") << true;
    // Only the value 1 sets ignore; neither 0 nor a property without "=" does.
    QTest::newRow("ignore other than 1")
        << QByteArray("E:UDISKS_IGNORE=0\nE:UDISKS_IGNORE\n") << QString() << QString() << false;
    // A property needs the E: prefix and a name: a link record, a bare assignment and an empty E:
    // line are all passed over.
    QTest::newRow("not properties")
        << QByteArray("S:ID_FS_LABEL=x\nID_FS_LABEL=y\nE:\n") << QString() << QString() << false;
}

void tst_HostStorage::parsesUdevRecords()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(bool, ignore);
    const UdevDevice device = parseUdevRecord(record);
    QCOMPARE(device.label, label);
    QCOMPARE(device.name, name);
    QCOMPARE(device.ignore, ignore);
}

void tst_HostStorage::parsesFstabHints()
{
    // Hints count as whole comma-separated options, so x-gvfs-shown and nox-gvfs-hide leave /mnt/x
    // out of both sets, while comment=x-gvfs-show counts as shown. Fields may be split by tabs or
    // runs of spaces, and the line with only two fields is skipped.
    const FstabHints hints =
        parseFstabHints("# /etc/fstab: static file system information.\n"
                        "UUID=3b7c /               ext4    errors=remount-ro 0       1\n"
                        "UUID=9a1f /srv/music ext4 defaults,x-gvfs-show 0 2\n"
                        "\tLABEL=Old\t/srv/old\\040disk\text4\tnofail,comment=x-gvfs-show\t0\t2\n"
                        "/dev/sdb1 /mnt/backup ext4 noauto,x-gvfs-hide,x-gvfs-name=Backup 0 0\n"
                        "#/dev/sdc1 /mnt/commented ext4 x-gvfs-show 0 0\n"
                        "/dev/sdd1 /mnt/short\n"
                        "/dev/sde1 /mnt/x ext4 x-gvfs-shown,nox-gvfs-hide 0 0\n");
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments; a set of one element needs none.
    QCOMPARE(hints.shown, (QSet<QByteArray>{"/srv/music", "/srv/old disk"}));
    QCOMPARE(hints.hidden, QSet<QByteArray>{"/mnt/backup"});
}

void tst_HostStorage::readsDeviceLabels()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("disk/by-label"))));
    // The target is relative to the folder holding the link: ../../sdb1 seen from disk/by-label is
    // sdb1 below root. No such file exists there, so a dangling link must still yield its label.
    QVERIFY(QFile::link(QStringLiteral("../../sdb1"),
                        dir.filePath(QStringLiteral("disk/by-label/My\\x20Stick"))));
    QVERIFY(QFile::link(QStringLiteral("/dev/sda2"),
                        dir.filePath(QStringLiteral("disk/by-label/ROOT"))));
    // \xc3\xa9 are the two UTF-8 bytes of one letter, so the escapes have to become bytes before
    // the bytes become text. \xzz is not hexadecimal and stays as written.
    QVERIFY(QFile::link(QStringLiteral("../../sr0"),
                        dir.filePath(QStringLiteral("disk/by-label/Caf\\xc3\\xa9\\x2fT\\xzz"))));

    const QHash<QByteArray, QString> labels = readDeviceLabels(root + "/disk/by-label");
    QCOMPARE(labels.size(), 3);
    QCOMPARE(labels.value(root + "/sdb1"), QStringLiteral("My Stick"));
    QCOMPARE(labels.value("/dev/sda2"), QStringLiteral("ROOT"));
    QCOMPARE(labels.value(root + "/sr0"), QStringLiteral("Caf\u00e9/T\\xzz"));
    // Without udev there is no such directory, and no label.
    QVERIFY(readDeviceLabels(root + "/disk/by-nothing").isEmpty());
}

// What readHostStorage makes of hosts laid out as the kernel and udev lay them out: labels
// from udev's links (also of a mapped device and of a btrfs mount, whose mount table
// number is not its device's) and from udev's records, udisks' hints, removable disks
// with and without a medium, an optical drive with a disc.
void tst_HostStorage::readsAHostsStorage()
{
    // The macro has to expand to a string literal, as it is joined to the path by standing next to
    // it.
    const QByteArray hosts = SHELLBENCH_SOURCE_DIR "/tests/shell/hosts/";
    HostStorage storage = readHostStorage(hosts + "desktop-bind-overlay");
    QCOMPARE(storage.mounts.size(), 19);
    // The whole table is compared, so a label too many fails as well as one missing.
    QCOMPARE(storage.labels,
             (QHash<QByteArray, QString>{
                 {"/dev/sdb1", QStringLiteral("Data")},
                 {"/dev/mapper/luks-5c1e8f2a-77d4-4b0e-9d6e-2f0a3b1c4d5e", QStringLiteral("Vault")},
                 {"/dev/loop0", QStringLiteral("Debian 12.5.0 amd64 n")},
                 {"/dev/sda4", QStringLiteral("Recovery")}}));
    // An ignored device keeps its label: /dev/sda4 is in both tables.
    QCOMPARE(storage.ignoredDevices, QSet<QByteArray>{"/dev/sda4"});
    QVERIFY(storage.removableDisks.isEmpty());
    QVERIFY(storage.opticalDrives.isEmpty());
    QCOMPARE(storage.fstab.shown, QSet<QByteArray>{"/home"});

    storage = readHostStorage(hosts + "workstation-stick-dvd");
    QCOMPARE(storage.labels,
             (QHash<QByteArray, QString>{{"/dev/nvme0n1p3", QStringLiteral("fedora")},
                                         {"/dev/sdc1", QStringLiteral("Backup Disk")},
                                         {"/dev/sdb1", QStringLiteral("STICK")},
                                         {"/dev/sr0", QStringLiteral("HOLIDAY_2023")},
                                         {"/dev/sdd1", QStringLiteral("PHOTOS")}}));
    QVERIFY(storage.ignoredDevices.isEmpty());
    // Each disk becomes its name plus + or - for the medium, and the list is sorted so that the
    // order of discovery does not matter. The optical drive sr0 counts among the removable disks
    // too.
    QStringList removable;
    for (const RemovableDisk& disk : storage.removableDisks)
        removable << QString::fromUtf8(disk.deviceName) + (disk.medium ? u'+' : u'-');
    removable.sort();
    QCOMPARE(removable, (QStringList{"sdb+", "sde-", "sr0+"}));
    QCOMPARE(storage.opticalDrives.size(), 1);
    QCOMPARE(storage.opticalDrives[0].deviceName, QByteArray("sr0"));
    QVERIFY(storage.opticalDrives[0].canWriteCdR);
    QVERIFY(storage.opticalDrives[0].medium);

    // Without udev: no hints, and no labels but btrfs's, which the kernel publishes.
    storage = readHostStorage(hosts + "container");
    QCOMPARE(storage.labels, (QHash<QByteArray, QString>{{"/dev/sdc", QStringLiteral("pool")}}));
    QVERIFY(storage.ignoredDevices.isEmpty());
    QVERIFY(!storage.mounts.isEmpty());

    // A root with nothing in it is an error, unlike a host that merely lacks udev.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QVERIFY_THROWS_EXCEPTION(ShellError, readHostStorage(QFile::encodeName(empty.path())));
}

void tst_HostStorage::findsNoMediumInWhatIsNoDrive_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::newRow("gone") << QByteArray("/dev/sr-nothing-here");
    // This path exists and can be opened, so existence alone must not count as a medium.
    QTest::newRow("a character device") << QByteArray("/dev/null");
    // The running test program is a regular file sure to exist. Its path needs the application
    // object, which the main function below creates before any slot runs.
    QTest::newRow("a regular file") << QFile::encodeName(QCoreApplication::applicationFilePath());
}

void tst_HostStorage::findsNoMediumInWhatIsNoDrive()
{
    QFETCH(QByteArray, device);
    QVERIFY(!hasMedium(device));
}

// Creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_HostStorage)
#include "tst_hoststorage.moc"
