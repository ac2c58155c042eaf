/*
 * Mounts a tmpfs of the given size on a folder with mount(2) and detaches it in the destructor.
 * fill() and makeReadOnly() act only while mMounted is true. A failed mount leaves mReason set,
 * and each later call then returns false without touching the disk.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk(const QString &folder, int kilobytes) : mFolder(QDir(folder).absolutePath())
{
    if (!QDir().mkpath(mFolder)) {
        mReason = QStringLiteral("cannot create %1").arg(mFolder);
        return;
    }
    // The default of 64 kilobytes gives "size=64k,mode=0700".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(mFolder).constData(), "tmpfs", 0, options.constData()) != 0) {
        mReason = QStringLiteral("a small tmpfs cannot be mounted here (%1); a full disk needs root and mount rights")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mMounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH unmounts lazily, so files still open on the disk do not block the unmount.
    if (mMounted)
        ::umount2(QFile::encodeName(mFolder).constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    if (!mMounted)
        return false;
    const QByteArray path = QFile::encodeName(mFolder + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    // The cap of 1 << 20 writes of 4096 bytes (4 GiB) only bounds the loop; a disk of a few
    // kilobytes fills long before it.
    bool full = false;
    // Bounded: each write takes a block or ends with "no space" (a short
    // write is followed by one that fails).
    for (int i = 0; i < 1 << 20; ++i) {
        if (::write(fd, block.constData(), size_t(block.size())) < 0) {
            full = errno == ENOSPC;
            break;
        }
    }
    ::close(fd);
    return full;
}

bool SmallDisk::makeReadOnly()
{
    return mMounted &&
           ::mount(nullptr, QFile::encodeName(mFolder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
