#include "HostDrives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace shell;

class tst_HostDrives : public QObject {
    Q_OBJECT
private slots:
    void parsesMountInfo_data();
    void parsesMountInfo();
    void parsesCdromInfo();
    void assignsLetters_data();
    void assignsLetters();
    void readsDeviceLabels();
    void findsNoMediumInWhatIsNoDrive_data();
    void findsNoMediumInWhatIsNoDrive();
};

namespace {

// One mountinfo line, as the kernel writes it (fields already escaped).
QByteArray mount(const QByteArray& mountPoint, const QByteArray& type, const QByteArray& source,
                 const QByteArray& root = "/")
{
    static int id = 100;
    ++id;
    return QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + ' ' + root + ' ' +
           mountPoint + " rw,relatime shared:1 - " + type + ' ' + source + " rw\n";
}

const QByteArray ext4Root = mount("/", "ext4", "/dev/sda2");

// /proc/sys/dev/cdrom/info with the drives in the kernel's order (newest first).
QByteArray cdromInfo(const QByteArray& names, const QByteArray& writesCdR)
{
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

const char* kindName(DriveKind kind)
{
    switch (kind) {
    case DriveKind::Fixed:
        return "fixed";
    case DriveKind::Removable:
        return "removable";
    case DriveKind::CdRom:
        return "cdrom";
    case DriveKind::CdWriter:
        return "cdwriter";
    }
    return "?";
}

// "E: removable /media/stick 'STICK' /dev/sdb"; a drive without a path shows "-" (no
// medium) or "+" (a medium that is not mounted).
QString describe(const DriveDescription& drive)
{
    QString text = QStringLiteral("%1: %2 ").arg(drive.letter).arg(kindName(drive.kind));
    text += drive.hostPath.isEmpty() ? QString(drive.medium ? u'+' : u'-')
                                     : QString::fromUtf8(drive.hostPath);
    if (!drive.label.isEmpty())
        text += QStringLiteral(" '%1'").arg(drive.label);
    if (!drive.device.isEmpty())
        text += u' ' + QString::fromUtf8(drive.device);
    return text;
}

} // namespace

void tst_HostDrives::parsesMountInfo_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("mountPoint");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("root");

    QTest::newRow("no optional fields")
        << QByteArray("28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard") << QByteArray("/")
        << QByteArray("ext4") << QByteArray("/dev/vda") << QByteArray("/");
    QTest::newRow("several optional fields")
        << QByteArray("36 35 98:0 /sub /mnt2 rw,noatime master:1 shared:7 - ext3 /dev/root rw")
        << QByteArray("/mnt2") << QByteArray("ext3") << QByteArray("/dev/root")
        << QByteArray("/sub");
    QTest::newRow("space and backslash")
        << QByteArray("40 28 8:17 / /media/my\\040disk\\134x rw - vfat /dev/sdb1 rw")
        << QByteArray("/media/my disk\\x") << QByteArray("vfat") << QByteArray("/dev/sdb1")
        << QByteArray("/");
    QTest::newRow("tab and newline")
        << QByteArray("41 28 0:50 /a\\011b /mnt/c\\012d rw - cifs //srv/my\\040share rw")
        << QByteArray("/mnt/c\nd") << QByteArray("cifs") << QByteArray("//srv/my share")
        << QByteArray("/a\tb");
    QTest::newRow("backslash without digits stays")
        << QByteArray("42 28 8:1 / /mnt/a\\b\\12 rw - ext4 /dev/sdc1 rw")
        << QByteArray("/mnt/a\\b\\12") << QByteArray("ext4") << QByteArray("/dev/sdc1")
        << QByteArray("/");
}

void tst_HostDrives::parsesMountInfo()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, mountPoint);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, root);
    // A line that is not a mount line around it is passed over.
    const QVector<MountEntry> mounts = parseMountInfo("garbage\n" + line + "\n\n");
    QCOMPARE(mounts.size(), 1);
    QCOMPARE(mounts[0].mountPoint, mountPoint);
    QCOMPARE(mounts[0].fileSystemType, type);
    QCOMPARE(mounts[0].source, source);
    QCOMPARE(mounts[0].root, root);
}

void tst_HostDrives::parsesCdromInfo()
{
    const QVector<OpticalDrive> drives = parseCdromInfo(cdromInfo("sr1\tsr0", "1\t0"));
    QCOMPARE(drives.size(), 2);
    QCOMPARE(drives[0].deviceName, QByteArray("sr1"));
    QVERIFY(drives[0].canWriteCdR);
    QCOMPARE(drives[1].deviceName, QByteArray("sr0"));
    QVERIFY(!drives[1].canWriteCdR);
    QVERIFY(parseCdromInfo(QByteArray()).isEmpty());
}

void tst_HostDrives::assignsLetters_data()
{
    QTest::addColumn<QByteArray>("mountInfo");
    QTest::addColumn<QByteArray>("cdrom");
    QTest::addColumn<QByteArrayList>("removable"); // "sdb" (no medium) or "sdb+" (medium)
    QTest::addColumn<QByteArrayList>("discs");     // optical drives with a disc in
    QTest::addColumn<QByteArrayList>("labels");    // "/dev/sdb1=STICK"
    QTest::addColumn<QStringList>("drives");
    QTest::addColumn<QStringList>("shares");

    const QByteArray kernel = mount("/proc", "proc", "proc") + mount("/sys", "sysfs", "sysfs") +
                              mount("/dev", "devtmpfs", "udev");
    QTest::newRow("root only") << ext4Root + kernel << QByteArray() << QByteArrayList()
                               << QByteArrayList() << QByteArrayList{"/dev/sda2=System"}
                               << QStringList{"C: fixed / 'System'"} << QStringList();
    QTest::newRow("overlay root and bound files")
        << mount("/", "overlay", "overlay") +
               mount("/etc/hosts", "ext4", "/dev/vda", "/docker/hosts") +
               mount("/etc/resolv.conf", "ext4", "/dev/vda", "/docker/resolv.conf")
        << QByteArray() << QByteArrayList() << QByteArrayList() << QByteArrayList()
        << QStringList{"C: fixed /"} << QStringList();
    QTest::newRow("other disks by mount point")
        << ext4Root + mount("/home", "ext4", "/dev/sda3") + mount("/boot", "ext2", "/dev/sda1") +
               mount("/data", "xfs", "/dev/mapper/vg-data")
        << QByteArray() << QByteArrayList() << QByteArrayList()
        << QByteArrayList{"/dev/mapper/vg-data=Data"}
        << QStringList{"C: fixed /", "D: fixed /boot", "E: fixed /data 'Data'", "F: fixed /home"}
        << QStringList();
    QTest::newRow("a USB disk") << ext4Root + mount("/media/u/STICK", "vfat", "/dev/sdb1") +
                                       mount("/home", "ext4", "/dev/sda3")
                                << QByteArray() << QByteArrayList{"sdc", "sdb+", "sdd+"}
                                << QByteArrayList() << QByteArrayList{"/dev/sdb1=STICK"}
                                << QStringList{"C: fixed /", "D: fixed /home",
                                               "E: removable /media/u/STICK 'STICK' /dev/sdb",
                                               "F: removable - /dev/sdc", "G: removable + /dev/sdd"}
                                << QStringList();
    QTest::newRow("partitions of a removable disk")
        << ext4Root + mount("/media/b", "ext4", "/dev/sdb2") +
               mount("/media/a", "vfat", "/dev/sdb1") + mount("/big", "ext4", "/dev/sdba1") +
               mount("/card", "exfat", "/dev/mmcblk0p1")
        << QByteArray() << QByteArrayList{"sdb+", "mmcblk0+"} << QByteArrayList()
        << QByteArrayList()
        << QStringList{"C: fixed /", "D: fixed /big", "E: fixed /media/b",
                       "F: removable /media/a /dev/sdb", "G: removable /card /dev/mmcblk0"}
        << QStringList();
    QTest::newRow("an optical writer and a reader, one without a disc")
        << ext4Root + mount("/media/u/PHOTOS", "iso9660", "/dev/sr0")
        << cdromInfo("sr1\tsr0", "1\t0") << QByteArrayList{"sr0+", "sr1"} << QByteArrayList{"sr0"}
        << QByteArrayList{"/dev/sr0=PHOTOS"}
        << QStringList{"C: fixed /", "D: cdrom /media/u/PHOTOS 'PHOTOS' /dev/sr0",
                       "E: cdwriter - /dev/sr1"}
        << QStringList();
    QTest::newRow("a disc that is not mounted")
        << ext4Root << cdromInfo("sr0", "1") << QByteArrayList() << QByteArrayList{"sr0"}
        << QByteArrayList() << QStringList{"C: fixed /", "D: cdwriter + /dev/sr0"} << QStringList();
    QTest::newRow("pseudo file systems skipped")
        << ext4Root + kernel + mount("/run", "tmpfs", "tmpfs") +
               mount("/dev/shm", "tmpfs", "tmpfs") + mount("/mnt/ram", "tmpfs", "tmpfs") +
               mount("/sys/fs/cgroup", "cgroup2", "cgroup2") +
               mount("/dev/pts", "devpts", "devpts") + mount("/dev/mqueue", "mqueue", "mqueue") +
               mount("/sys/kernel/debug", "debugfs", "debugfs") +
               mount("/sys/kernel/tracing", "tracefs", "tracefs") +
               mount("/proc/sys/fs/binfmt_misc", "autofs", "systemd-1") +
               mount("/sys/fs/bpf", "bpf", "bpf") +
               mount("/snap/core/17", "squashfs", "/dev/loop3") +
               mount("/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse") +
               mount("/var/lib/lxcfs", "fuse.lxcfs", "lxcfs") +
               mount("/dev/hugepages", "hugetlbfs", "hugetlbfs") +
               mount("/sys/fs/pstore", "pstore", "/dev/pstore")
        << QByteArray() << QByteArrayList() << QByteArrayList() << QByteArrayList()
        << QStringList{"C: fixed /"} << QStringList();
    QTest::newRow("escapes in mount points")
        << ext4Root + mount("/mnt/my\\040disk", "ext4", "/dev/sdb1") +
               mount("/mnt/back\\134slash", "ntfs3", "/dev/sdc1")
        << QByteArray() << QByteArrayList() << QByteArrayList() << QByteArrayList()
        << QStringList{"C: fixed /", "D: fixed /mnt/back\\slash", "E: fixed /mnt/my disk"}
        << QStringList();
    QTest::newRow("one letter a device, the visible mount only")
        << ext4Root + mount("/srv/data", "ext4", "/dev/sdb1") +
               mount("/data", "ext4", "/dev/sdb1") +
               mount("/data/sub", "ext4", "/dev/sdb1", "/sub") +
               mount("/mnt/x", "ext4", "/dev/sdc1") + mount("/mnt/x", "ext4", "/dev/sdd1") +
               mount("/mnt/root", "ext4", "/dev/sda2")
        << QByteArray() << QByteArrayList() << QByteArrayList() << QByteArrayList()
        << QStringList{"C: fixed /", "D: fixed /data", "E: fixed /mnt/x"} << QStringList();

    QByteArray many = ext4Root;
    QStringList lettered{QStringLiteral("C: fixed /")};
    for (int i = 0; i < 30; ++i) {
        const QByteArray point = "/d" + QByteArray::number(i).rightJustified(2, '0');
        many += mount(point, "ext4", "/dev/sdx" + QByteArray::number(i + 1));
        if (i < 23)
            lettered << QStringLiteral("%1: fixed %2").arg(QChar(u'D' + i)).arg(point);
    }
    QTest::newRow("past Z none") << many << cdromInfo("sr0", "1") << QByteArrayList()
                                 << QByteArrayList() << QByteArrayList() << lettered
                                 << QStringList();

    QTest::newRow("network mounts become shares")
        << ext4Root + mount("/mnt/music", "cifs", "//srv/music") +
               mount("/mnt/music2", "smb3", "//SRV/Music") +
               mount("/mnt/photos", "nfs4", "nas:/export/photos") +
               mount("/mnt/www", "fuse.sshfs", "alice@host:/srv/www") +
               mount("/mnt/home", "fuse.sshfs", "host:") +
               mount("/mnt/v6", "nfs", "[fe80::1]:/vol") + mount("/mnt/all", "nfs4", "nas:/") +
               mount("/mnt/odd", "cifs", "//srv/a\\134b\\040c")
        << QByteArray() << QByteArrayList() << QByteArrayList() << QByteArrayList()
        << QStringList{"C: fixed /"}
        << QStringList{"\\\\host\\~ /mnt/home",      "\\\\srv\\music /mnt/music",
                       "\\\\srv\\a\\b c /mnt/odd",   "\\\\nas\\export\\photos /mnt/photos",
                       "\\\\[fe80::1]\\vol /mnt/v6", "\\\\alice@host\\srv\\www /mnt/www"};
}

void tst_HostDrives::assignsLetters()
{
    QFETCH(QByteArray, mountInfo);
    QFETCH(QByteArray, cdrom);
    QFETCH(QByteArrayList, removable);
    QFETCH(QByteArrayList, discs);
    QFETCH(QByteArrayList, labels);
    QFETCH(QStringList, drives);
    QFETCH(QStringList, shares);

    HostStorage storage;
    storage.mounts = parseMountInfo(mountInfo);
    storage.opticalDrives = parseCdromInfo(cdrom);
    for (OpticalDrive& optical : storage.opticalDrives)
        optical.medium = discs.contains(optical.deviceName);
    for (QByteArray disk : removable) {
        const bool medium = disk.endsWith('+');
        if (medium)
            disk.chop(1);
        storage.removableDisks.append(RemovableDisk{disk, medium});
    }
    for (const QByteArray& label : labels) {
        const qsizetype equals = label.indexOf('=');
        storage.labels.insert(label.left(equals), QString::fromUtf8(label.mid(equals + 1)));
    }

    const HostDrives host = assignDriveLetters(storage);
    QStringList gotDrives;
    for (const DriveDescription& drive : host.drives)
        gotDrives << describe(drive);
    QCOMPARE(gotDrives, drives);
    QStringList gotShares;
    for (const ShareDescription& share : host.shares)
        gotShares << share.name + u' ' + QString::fromUtf8(share.hostPath);
    QCOMPARE(gotShares, shares);
}

void tst_HostDrives::readsDeviceLabels()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("disk/by-label"))));
    QVERIFY(QFile::link(QStringLiteral("../../sdb1"),
                        dir.filePath(QStringLiteral("disk/by-label/My\\x20Stick"))));
    QVERIFY(QFile::link(QStringLiteral("/dev/sda2"),
                        dir.filePath(QStringLiteral("disk/by-label/ROOT"))));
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

void tst_HostDrives::findsNoMediumInWhatIsNoDrive_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::newRow("gone") << QByteArray("/dev/sr-nothing-here");
    QTest::newRow("a character device") << QByteArray("/dev/null");
    QTest::newRow("a regular file") << QFile::encodeName(QCoreApplication::applicationFilePath());
}

void tst_HostDrives::findsNoMediumInWhatIsNoDrive()
{
    QFETCH(QByteArray, device);
    QVERIFY(!hasMedium(device));
}

QTEST_GUILESS_MAIN(tst_HostDrives)
#include "tst_hostdrives.moc"
