/*
 * Checks how mounted file systems and detected disks turn into lettered drives and network shares.
 * Mount tables and one-line facts become a HostStorage, assignDriveLetters works on it, and its
 * answer is flattened to strings that are compared in order with the expected lists. One test
 * starts from nothing, one reads the storage from host directories and looks at the names a
 * NamespaceMap shows, and one feeds each result into the next call, so that letters must persist.
 * Root is C in every row; in a first reading the other fixed drives follow by path, then removable
 * disks, then optical drives.
 */
#include <drives/HostDrives.h>

#include <names/NamespaceMap.h>

#include <QTest>

using namespace shell;

// Qt Test calls the slot ending in _data first to fill the table, then runs the slot of the same
// name once for each row. The two names must stay paired, or QFETCH finds no column to read.
class tst_HostDrives : public QObject {
    Q_OBJECT
private slots:
    void assignsLetters_data();
    void assignsLetters();
    void showsHostsAsADesktopDoes_data();
    void showsHostsAsADesktopDoes();
    void keepsLettersAcrossReadings_data();
    void keepsLettersAcrossReadings();
};

namespace {

// One mountinfo line, as the kernel writes it (fields already escaped).
QByteArray mount(const QByteArray& mountPoint, const QByteArray& type, const QByteArray& source,
                 const QByteArray& root = "/")
{
    // The counter serves as mount id and as minor device number, so the first line made starts
    // "101 1 8:101". Two mounts of one source therefore differ in that number, and the rows that
    // expect one drive for them tie them together by the source column.
    static int id = 100;
    ++id;
    return QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + ' ' + root + ' ' +
           mountPoint + " rw,relatime shared:1 - " + type + ' ' + source + " rw\n";
}

// The source matters as well as the path: the first row labels /dev/sda2, and a later one mounts
// it again at /mnt/root and expects no second drive for it.
const QByteArray ext4Root = mount("/", "ext4", "/dev/sda2");

// The host around a mount table, one fact a line: "removable sdb+" (a disk with a medium;
// without "+" none), "cdrom sr0+", "cdwriter sr1" (with or without a disc), "label
// /dev/sdb1 STICK", "ignore /dev/sdb1", "show /srv/x" and "hide /mnt/y" (fstab's hints).
// The user is "u", at home in /home/u.
HostStorage storageOf(const QByteArray& mountInfo, const QByteArrayList& facts)
{
    HostStorage storage;
    storage.mounts = parseMountInfo(mountInfo);
    storage.home = "/home/u";
    storage.userName = "u";
    for (const QByteArray& fact : facts) {
        // The kind ends at the first space and the value is all that follows, so "label /dev/sdb1
        // STICK" gives "label" and "/dev/sdb1 STICK".
        const QByteArray kind = fact.left(fact.indexOf(' '));
        QByteArray value = fact.mid(kind.size() + 1);
        // The plus is taken off whatever the kind is: "removable sdb+" becomes "sdb" with a
        // medium. A label or path that itself ends in a plus can't be written as a fact.
        const bool medium = value.endsWith('+');
        if (medium)
            value.chop(1);
        if (kind == "removable") {
            // Disks and optical drives go by bare kernel name ("sdb"), while labels and ignored
            // devices are keyed by the full path ("/dev/sdb1"). A fact in the wrong form would
            // simply match nothing.
            storage.removableDisks.append(RemovableDisk{value, medium});
        } else if (kind == "cdrom" || kind == "cdwriter") {
            storage.opticalDrives.append(OpticalDrive{value, kind == "cdwriter", medium});
        } else if (kind == "label") {
            // Only the first space separates device from label, so a label may hold spaces of its
            // own.
            const qsizetype space = value.indexOf(' ');
            storage.labels.insert(value.left(space), QString::fromUtf8(value.mid(space + 1)));
        } else if (kind == "ignore") {
            storage.ignoredDevices.insert(value);
        } else if (kind == "show") {
            storage.fstab.shown.insert(value);
        } else if (kind == "hide") {
            storage.fstab.hidden.insert(value);
        } else {
            // A misspelt kind stops the whole run, as a fact dropped in silence could let a row
            // pass without testing what it says.
            qFatal("unknown fact %s", fact.constData());
        }
    }
    return storage;
}

const char* kindName(DriveKind kind)
{
    // There is no default, which lets a compiler that checks switches point out an enumerator
    // without a case. The "?" after the switch matches no expected row, so an unknown kind fails
    // the comparison.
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

// The drive's path, or "-" (no medium) or "+" (a medium that is not mounted).
QString pathOf(const DriveDescription& drive)
{
    // The medium flag is looked at only when the path is empty; a mounted drive shows its path
    // whatever the flag says.
    return drive.hostPath.isEmpty() ? QString(drive.medium ? u'+' : u'-')
                                    : QString::fromUtf8(drive.hostPath);
}

// "E: removable /media/stick 'STICK' /dev/sdb".
QString describe(const DriveDescription& drive)
{
    // Label and device are added only when set, so an expected "C: fixed /" also asserts that the
    // drive has neither. Fixed drives are expected without a device, removable and optical ones
    // with the whole disk, such as /dev/sdb for a mounted /dev/sdb1.
    QString text =
        QStringLiteral("%1: %2 %3").arg(drive.letter).arg(kindName(drive.kind), pathOf(drive));
    if (!drive.label.isEmpty())
        text += QStringLiteral(" '%1'").arg(drive.label);
    if (!drive.device.isEmpty())
        text += u' ' + QString::fromUtf8(drive.device);
    return text;
}

// "C:/ D:/mnt/x E:+": each drive's letter and path.
QString lettering(const QVector<DriveDescription>& drives)
{
    // Kind, label and device are left out here, so the tests across readings compare nothing but
    // letters, paths and medium signs. The path is filled in last, so a percent sign in it is
    // never taken for a placeholder.
    QStringList parts;
    for (const DriveDescription& drive : drives)
        parts << QStringLiteral("%1:%2").arg(drive.letter).arg(pathOf(drive));
    return parts.join(u' ');
}

} // namespace

void tst_HostDrives::assignsLetters_data()
{
    QTest::addColumn<QByteArray>("mountInfo");
    QTest::addColumn<QByteArrayList>("facts");
    QTest::addColumn<QStringList>("drives");
    QTest::addColumn<QStringList>("shares");

    // These mounts have no disk behind them and must add nothing to the lists; they are reused in
    // the row on pseudo file systems.
    const QByteArray kernel = mount("/proc", "proc", "proc") + mount("/sys", "sysfs", "sysfs") +
                              mount("/dev", "devtmpfs", "udev");
    // The label is found through the source of the mount, /dev/sda2, and not through its path.
    QTest::newRow("root only") << ext4Root + kernel << QByteArrayList{"label /dev/sda2 System"}
                               << QStringList{"C: fixed / 'System'"} << QStringList();
    // An overlay is accepted as root, although one at /mnt/merged gets no drive in a later row.
    // The two files bound over /etc have a root other than "/" and lie outside the user's places.
    QTest::newRow("overlay root and bound files")
        << mount("/", "overlay", "overlay") +
               mount("/etc/hosts", "ext4", "/dev/vda", "/docker/hosts") +
               mount("/etc/resolv.conf", "ext4", "/dev/vda", "/docker/resolv.conf")
        << QByteArrayList() << QStringList{"C: fixed /"} << QStringList();
    // Neither an own disk nor a label is enough to earn a letter; the place decides.
    // "/mediafiles/x" and "/mntx" merely begin with the same text as /media and /mnt, so a match
    // has to end at a path separator.
    QTest::newRow("system disks stay folders")
        << ext4Root + mount("/home", "ext4", "/dev/sda3") + mount("/boot", "ext2", "/dev/sda1") +
               mount("/boot/efi", "vfat", "/dev/nvme0n1p1") +
               mount("/data", "xfs", "/dev/mapper/vg-data") + mount("/srv", "ext4", "/dev/sdb1") +
               mount("/var", "ext4", "/dev/sdb2") + mount("/opt/big", "ext4", "/dev/sdb3") +
               mount("/mediafiles/x", "ext4", "/dev/sdb4") + mount("/mntx", "ext4", "/dev/sdb5")
        << QByteArrayList{"label /dev/mapper/vg-data Data"} << QStringList{"C: fixed /"}
        << QStringList();
    // Five mounts qualify and are lettered by path, not by table order. Left out are paths through
    // a dot directory, the places of other users, and /home/u and /run/media/u themselves. /mnt
    // differs from those two: it counts itself as well as what lies below it.
    QTest::newRow("the user's places")
        << ext4Root + mount("/media/u/A", "ext4", "/dev/sdc1") +
               mount("/mnt", "ext4", "/dev/sdd1") + mount("/mnt/b", "ext4", "/dev/sde1") +
               mount("/run/media/u/C", "ext4", "/dev/sdf1") +
               mount("/home/u/D", "btrfs", "/dev/sdg1") +
               mount("/home/u/.cache/E", "ext4", "/dev/sdh1") +
               mount("/media/.hidden/F", "ext4", "/dev/sdi1") +
               mount("/run/media/other/G", "ext4", "/dev/sdj1") +
               mount("/run/media/u", "ext4", "/dev/sdk1") + mount("/home/u", "ext4", "/dev/sdl1") +
               mount("/home/user2/H", "ext4", "/dev/sdm1")
        << QByteArrayList()
        << QStringList{"C: fixed /",    "D: fixed /home/u/D", "E: fixed /media/u/A",
                       "F: fixed /mnt", "G: fixed /mnt/b",    "H: fixed /run/media/u/C"}
        << QStringList();
    // Removable disks come after the fixed drives and by device name, though the facts name sdc
    // first. The label belongs to the partition sdb1, while the drive reports the disk sdb. A disk
    // without a mount still gets a letter, with "-" or "+" for its medium.
    QTest::newRow("a USB disk") << ext4Root + mount("/media/u/STICK", "vfat", "/dev/sdb1") +
                                       mount("/home", "ext4", "/dev/sda3")
                                << QByteArrayList{"removable sdc", "removable sdb+",
                                                  "removable sdd+", "label /dev/sdb1 STICK"}
                                << QStringList{"C: fixed /",
                                               "D: removable /media/u/STICK 'STICK' /dev/sdb",
                                               "E: removable - /dev/sdc", "F: removable + /dev/sdd"}
                                << QStringList();
    // One partition stands for the disk: sdb1, although sdb2 is mounted earlier, and sdb2 becomes
    // a fixed drive. /dev/sdba1 starts with "/dev/sdb" but is on another disk, so a prefix test
    // alone would be wrong. /card is no user's place, yet it counts because its disk is removable.
    QTest::newRow("partitions of a removable disk")
        << ext4Root + mount("/media/u/b", "ext4", "/dev/sdb2") +
               mount("/media/u/a", "vfat", "/dev/sdb1") + mount("/mnt/big", "ext4", "/dev/sdba1") +
               mount("/card", "exfat", "/dev/mmcblk0p1")
        << QByteArrayList{"removable sdb+", "removable mmcblk0+"}
        << QStringList{"C: fixed /", "D: fixed /media/u/b", "E: fixed /mnt/big",
                       "F: removable /media/u/a /dev/sdb", "G: removable /card /dev/mmcblk0"}
        << QStringList();
    // Both drives are also listed as removable and must still appear once, as optical drives.
    // Their order is by device, sr0 before sr1, against the order of the facts.
    QTest::newRow("an optical writer and a reader, one without a disc")
        << ext4Root + mount("/media/u/PHOTOS", "iso9660", "/dev/sr0")
        << QByteArrayList{"cdwriter sr1", "cdrom sr0+", "removable sr0+", "removable sr1",
                          "label /dev/sr0 PHOTOS"}
        << QStringList{"C: fixed /", "D: cdrom /media/u/PHOTOS 'PHOTOS' /dev/sr0",
                       "E: cdwriter - /dev/sr1"}
        << QStringList();
    QTest::newRow("a disc that is not mounted")
        << ext4Root << QByteArrayList{"cdwriter sr0+"}
        << QStringList{"C: fixed /", "D: cdwriter + /dev/sr0"} << QStringList();
    // The type outweighs the place here: tmpfs, squashfs, erofs and overlay mounts get no letter
    // even under /mnt or /media/u, where an ext4 mount would.
    QTest::newRow("pseudo and package file systems skipped")
        << ext4Root + kernel + mount("/run", "tmpfs", "tmpfs") +
               mount("/dev/shm", "tmpfs", "tmpfs") + mount("/mnt/ram", "tmpfs", "tmpfs") +
               mount("/sys/fs/cgroup", "cgroup2", "cgroup2") +
               mount("/dev/pts", "devpts", "devpts") + mount("/dev/mqueue", "mqueue", "mqueue") +
               mount("/sys/kernel/debug", "debugfs", "debugfs") +
               mount("/sys/kernel/tracing", "tracefs", "tracefs") +
               mount("/proc/sys/fs/binfmt_misc", "autofs", "systemd-1") +
               mount("/sys/fs/bpf", "bpf", "bpf") +
               mount("/snap/core/17", "squashfs", "/dev/loop3") +
               mount("/media/u/image", "squashfs", "/dev/loop4") +
               mount("/mnt/composed", "erofs", "/dev/loop5") +
               mount("/mnt/merged", "overlay", "overlay") +
               mount("/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse") +
               mount("/var/lib/lxcfs", "fuse.lxcfs", "lxcfs") +
               mount("/dev/hugepages", "hugetlbfs", "hugetlbfs") +
               mount("/sys/fs/pstore", "pstore", "/dev/pstore")
        << QByteArrayList() << QStringList{"C: fixed /"} << QStringList();
    // In mountinfo a space is written \040 and a backslash \134. The doubled backslash in the C++
    // literal keeps the four characters of the escape, which have to be decoded before the path is
    // shown.
    QTest::newRow("escapes in mount points")
        << ext4Root + mount("/mnt/my\\040disk", "ext4", "/dev/sdb1") +
               mount("/mnt/back\\134slash", "ntfs3", "/dev/sdc1")
        << QByteArrayList()
        << QStringList{"C: fixed /", "D: fixed /mnt/back\\slash", "E: fixed /mnt/my disk"}
        << QStringList();
    // Bound again elsewhere, a device keeps the drive of where it was mounted first, even
    // where the other place comes first by name.
    QTest::newRow("one drive a device, first mounted, the visible mount only")
        << ext4Root + mount("/mnt/data", "ext4", "/dev/sdb1") +
               mount("/media/u/data", "ext4", "/dev/sdb1") +
               mount("/mnt/data/sub", "ext4", "/dev/sdb1", "/sub") +
               mount("/mnt/x", "ext4", "/dev/sdc1") + mount("/mnt/x", "ext4", "/dev/sdd1") +
               mount("/mnt/root", "ext4", "/dev/sda2")
        << QByteArrayList() << QStringList{"C: fixed /", "D: fixed /mnt/data", "E: fixed /mnt/x"}
        << QStringList();
    // Ignoring a partition drops its mount, as for sdb1. Ignoring a whole disk, sdc, drops both
    // the removable drive and the mount of its partition sdc1, and an ignored optical drive
    // vanishes in the same way.
    QTest::newRow("udisks hints") << ext4Root + mount("/mnt/a", "ext4", "/dev/sdb1") +
                                         mount("/mnt/b", "ext4", "/dev/sdd1") +
                                         mount("/media/u/c", "vfat", "/dev/sdc1")
                                  << QByteArrayList{"ignore /dev/sdb1", "removable sdc+",
                                                    "ignore /dev/sdc",  "cdrom sr0",
                                                    "ignore /dev/sr0",  "label /dev/sdd1 Named"}
                                  << QStringList{"C: fixed /", "D: fixed /mnt/b 'Named'"}
                                  << QStringList();
    // A shown path gets a letter outside the user's places, and a hidden one loses it inside them.
    // Hiding the mount of a removable disk hides the path but not the disk: sde stays as G with
    // "+", since its medium is present.
    QTest::newRow("fstab's hints")
        << ext4Root + mount("/srv/music", "ext4", "/dev/sdb1") +
               mount("/mnt/backup", "ext4", "/dev/sdc1") + mount("/mnt/c", "ext4", "/dev/sdd1") +
               mount("/media/u/STICK", "vfat", "/dev/sde1") + mount("/home", "ext4", "/dev/sda3")
        << QByteArrayList{"show /srv/music", "show /home", "hide /mnt/backup",
                          "hide /media/u/STICK", "removable sde+"}
        << QStringList{"C: fixed /", "D: fixed /home", "E: fixed /mnt/c", "F: fixed /srv/music",
                       "G: removable + /dev/sde"}
        << QStringList();

    // Letters run from C to Z, 24 in all. Root takes one and the two media drives take Y and Z,
    // which leaves D to X, 21 letters, for 30 mounts.
    QByteArray many = ext4Root;
    QStringList lettered{QStringLiteral("C: fixed /")};
    for (int i = 0; i < 30; ++i) {
        // Two digits keep the order by name equal to the order by number; without the padding d10
        // would sort before d2.
        const QByteArray point = "/mnt/d" + QByteArray::number(i).rightJustified(2, '0');
        many += mount(point, "ext4", "/dev/sdx" + QByteArray::number(i + 1));
        // The last mount with a letter is i = 20, since D plus 20 is X; d21 to d29 are expected to
        // get none.
        if (i < 21)
            lettered << QStringLiteral("%1: fixed %2").arg(QChar(u'D' + i)).arg(point);
    }
    lettered << QStringLiteral("Y: removable /media/u/STICK /dev/sdb")
             << QStringLiteral("Z: cdwriter - /dev/sr0");
    QTest::newRow("past Z, media first")
        << many + mount("/media/u/STICK", "vfat", "/dev/sdb1")
        << QByteArrayList{"removable sdb+", "cdwriter sr0"} << lettered << QStringList();
    // Forty loop mounts are more than there are letters, so counting them even for a moment would
    // push the stick away from D.
    QByteArray snaps = ext4Root;
    for (int i = 0; i < 40; ++i)
        snaps += mount("/snap/app" + QByteArray::number(i) + "/1", "squashfs",
                       "/dev/loop" + QByteArray::number(i));
    QTest::newRow("forty snaps and a stick")
        << snaps + mount("/media/u/STICK", "vfat", "/dev/sdb1") << QByteArrayList{"removable sdb+"}
        << QStringList{"C: fixed /", "D: removable /media/u/STICK /dev/sdb"} << QStringList();

    // Eight mounts give six shares, in order of mount path. "//SRV/Music" equals "//srv/music"
    // when case is ignored, so the first mount stands for both, and "nas:/" leaves no share name.
    // An sshfs source with nothing after the colon, "host:", becomes the share "~".
    QTest::newRow("network mounts become shares")
        << ext4Root + mount("/mnt/music", "cifs", "//srv/music") +
               mount("/mnt/music2", "smb3", "//SRV/Music") +
               mount("/mnt/photos", "nfs4", "nas:/export/photos") +
               mount("/mnt/www", "fuse.sshfs", "alice@host:/srv/www") +
               mount("/mnt/home", "fuse.sshfs", "host:") +
               mount("/mnt/v6", "nfs", "[fe80::1]:/vol") + mount("/mnt/all", "nfs4", "nas:/") +
               mount("/mnt/odd", "cifs", "//srv/a\\134b\\040c")
        << QByteArrayList() << QStringList{"C: fixed /"}
        << QStringList{"\\\\host\\~ /mnt/home",      "\\\\srv\\music /mnt/music",
                       "\\\\srv\\a\\b c /mnt/odd",   "\\\\nas\\export\\photos /mnt/photos",
                       "\\\\[fe80::1]\\vol /mnt/v6", "\\\\alice@host\\srv\\www /mnt/www"};
}

// No earlier drives are passed, so the letters follow from the mounts and facts alone.
void tst_HostDrives::assignsLetters()
{
    QFETCH(QByteArray, mountInfo);
    QFETCH(QByteArrayList, facts);
    QFETCH(QStringList, drives);
    QFETCH(QStringList, shares);

    const HostDrives host = assignDriveLetters(storageOf(mountInfo, facts));
    QStringList gotDrives;
    for (const DriveDescription& drive : host.drives)
        gotDrives << describe(drive);
    // A failed QCOMPARE leaves the function, so the shares are compared only once the drives
    // agree.
    QCOMPARE(gotDrives, drives);
    QStringList gotShares;
    for (const ShareDescription& share : host.shares)
        gotShares << share.name + u' ' + QString::fromUtf8(share.hostPath);
    QCOMPARE(gotShares, shares);
}

// Hosts laid out as their kernel and udev publish them (tests/shell/hosts): the drives
// Computer shows for each, by display name, with the directory each stands on.
void tst_HostDrives::showsHostsAsADesktopDoes_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QStringList>("drives");

    QTest::newRow("a laptop with 25 snaps and a USB stick")
        << QByteArray("laptop-snaps") << QByteArray("alice")
        << QStringList{"Local Disk (C:) /", "Games (D:) /home/alice/Games",
                       "STICK (E:) /media/alice/STICK"};
    // The entry "Removable Disk (F:) -" is a slot without a medium: it has a generic name and a
    // letter, but no directory.
    QTest::newRow("a workstation with a stick, a USB disk, a card reader and a DVD")
        << QByteArray("workstation-stick-dvd") << QByteArray("bob")
        << QStringList{"fedora (C:) /", "Backup Disk (D:) /run/media/bob/Backup Disk",
                       "STICK (E:) /run/media/bob/STICK", "Removable Disk (F:) -",
                       "HOLIDAY_2023 (G:) /run/media/bob/HOLIDAY_2023"};
    QTest::newRow("a desktop with bind mounts, an image, a vault, docker and fstab's hints")
        << QByteArray("desktop-bind-overlay") << QByteArray("dave")
        << QStringList{"Local Disk (C:) /", "Local Disk (D:) /home", "Vault (E:) /media/dave/Vault",
                       "Data (F:) /mnt/data", "Debian 12.5.0 amd64 n (G:) /mnt/iso"};
    QTest::newRow("a container") << QByteArray("container") << QByteArray("root")
                                 << QStringList{"Local Disk (C:) /", "Local Disk (D:) /mnt/data",
                                                "pool (E:) /mnt/pool"};
}

void tst_HostDrives::showsHostsAsADesktopDoes()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, user);
    QFETCH(QStringList, drives);

    // The macro is a string literal that the compiler joins with the path after it, so the host
    // directories are found wherever the tests are run from.
    HostStorage storage = readHostStorage(SHELLBENCH_SOURCE_DIR "/tests/shell/hosts/" + host);
    // User and home are set after the reading and replace what it may have stored. Paths such as
    // /run/media/bob are thus judged for the user of the row and not for whoever runs the test.
    storage.userName = user;
    // Root's home is not under /home: "alice" gives /home/alice, "root" gives /root.
    storage.home = user == "root" ? "/root" : "/home/" + user;
    NamespaceDescription description;
    // The drives must be in place before the map is built from the description. Shares are not
    // copied, as this test looks at drives only.
    description.drives = assignDriveLetters(storage).drives;
    const NamespaceMap map(description);
    QStringList shown;
    for (int i = 0; i < description.drives.size(); ++i) {
        // A location names its drive by position in the list, so i has to index the same list the
        // map was built from.
        const ItemLocation drive{ItemLocation::Root::Drive, i, {}};
        shown << map.displayName(drive, DisplayNameFlag::Normal) + u' ' +
                     pathOf(description.drives[i]);
    }
    QCOMPARE(shown, drives);
}

// Each reading is given the drives of the one before, as the namespace does.
void tst_HostDrives::keepsLettersAcrossReadings_data()
{
    QTest::addColumn<QByteArrayList>("readings");
    QTest::addColumn<QByteArrayList>("facts");
    QTest::addColumn<QStringList>("letters"); // after each reading

    // Each line is built once and reused, so a mount that stays has an identical line in every
    // reading, id included.
    const QByteArray a = mount("/mnt/a", "ext4", "/dev/sdb1");
    const QByteArray b = mount("/mnt/b", "ext4", "/dev/sdc1");
    const QByteArray c = mount("/mnt/c", "ext4", "/dev/sdd1");
    // In a first reading /mnt/a would be D. Here /mnt/b already holds D, so the newcomer takes E
    // although it sorts first.
    QTest::newRow("a new mount before the others by name")
        << QByteArrayList{ext4Root + b, ext4Root + b + a} << QByteArrayList()
        << QStringList{"C:/ D:/mnt/b", "C:/ D:/mnt/b E:/mnt/a"};
    // Only the reading just before counts. When /mnt/a goes, D is free, and /mnt/z takes it; when
    // /mnt/a returns it has no claim on D and gets G, the next free letter.
    QTest::newRow("mounts added, removed, re-added")
        << QByteArrayList{ext4Root + a + b + c, ext4Root + b + c,
                          ext4Root + b + c + mount("/mnt/z", "ext4", "/dev/sde1"),
                          ext4Root + b + c + mount("/mnt/z", "ext4", "/dev/sde1") + a}
        << QByteArrayList()
        << QStringList{"C:/ D:/mnt/a E:/mnt/b F:/mnt/c", "C:/ E:/mnt/b F:/mnt/c",
                       "C:/ D:/mnt/z E:/mnt/b F:/mnt/c", "C:/ D:/mnt/z E:/mnt/b F:/mnt/c G:/mnt/a"};
    // The fact holds for all three readings, so the disk is present throughout. Unmounted, it
    // stays as "E:+" and /mnt/c has to take F. Mounted again under another path it is still E, so
    // it is recognised by device and not by directory.
    QTest::newRow("a stick's drive keeps its letter unmounted and mounted elsewhere")
        << QByteArrayList{ext4Root + b + mount("/media/u/STICK", "vfat", "/dev/sdb1"),
                          ext4Root + b + c,
                          ext4Root + b + c + mount("/media/u/STICK1", "vfat", "/dev/sdb1")}
        << QByteArrayList{"removable sdb+"}
        << QStringList{"C:/ D:/mnt/b E:/media/u/STICK", "C:/ D:/mnt/b E:+ F:/mnt/c",
                       "C:/ D:/mnt/b E:/media/u/STICK1 F:/mnt/c"};

    // Root and 23 mounts fill every letter from C to Z, the last being D plus 22.
    QByteArray full = ext4Root;
    QStringList fullLetters{QStringLiteral("C:/")};
    for (int i = 0; i < 23; ++i) {
        const QByteArray point = "/mnt/d" + QByteArray::number(i).rightJustified(2, '0');
        full += mount(point, "ext4", "/dev/sdx" + QByteArray::number(i + 1));
        fullLetters << QStringLiteral("%1:%2").arg(QChar(u'D' + i)).arg(point);
    }
    QByteArray less;
    for (const QByteArray& line : full.split('\n')) {
        // The table ends in a newline, so split gives an empty last piece, which is skipped. The
        // spaces around the path match the whole mount point field.
        if (!line.isEmpty() && !line.contains(" /mnt/d05 "))
            less += line + '\n';
    }
    QStringList lessLetters = fullLetters;
    lessLetters.removeAt(6);
    QStringList refilled = lessLetters;
    refilled.insert(6, QStringLiteral("I:/mnt/new1"));
    QTest::newRow("all letters taken: a new drive waits for a free one")
        << QByteArrayList{full, less + mount("/mnt/new1", "ext4", "/dev/sdy1") +
                                    mount("/mnt/new2", "ext4", "/dev/sdy2")}
        << QByteArrayList() << QStringList{fullLetters.join(u' '), refilled.join(u' ')};
}

void tst_HostDrives::keepsLettersAcrossReadings()
{
    QFETCH(QByteArrayList, readings);
    QFETCH(QByteArrayList, facts);
    QFETCH(QStringList, letters);

    QVector<DriveDescription> shown;
    QStringList got;
    for (const QByteArray& mountInfo : readings) {
        // The argument is the result of the previous pass and is then replaced by the new one. It
        // starts empty, so the first reading is lettered from scratch.
        shown = assignDriveLetters(storageOf(mountInfo, facts), shown).drives;
        got << lettering(shown);
    }
    QCOMPARE(got, letters);
}

// This main creates no GUI application, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_HostDrives)
#include "tst_hostdrives.moc"
