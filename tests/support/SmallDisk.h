#pragma once

#include <QString>

// A small file system (a tmpfs of its own) mounted on a folder for the life of
// the object, to let a test fill a disk. The tests run as root; where the
// system refuses the mount, mounted() is false and reason() says why, so the
// test can skip. The folder is created when missing and unmounted at the end.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder, int kilobytes = 64);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mMounted; }
    QString reason() const { return mReason; }
    // Takes every free block with one file beside what is there; true when
    // the disk is full afterwards.
    bool fill();
    // Mounts it again read-only: nothing on it can be created, renamed or
    // removed, not even by root.
    bool makeReadOnly();

private:
    QString mFolder;
    bool mMounted = false;
    QString mReason;
};
