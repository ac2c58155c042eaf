/*
 * Adds a CA certificate to the system bundle and takes it out again by rewriting the whole bundle
 * while holding an exclusive flock on the bundle's folder. add() reads the bundle and strips stale
 * blocks with withoutBlocks(). It then appends a block between this process's begin and end marks
 * and saves the result through rewrite(). remove() strips that block again. gAdded records that a
 * block was written, so the atexit cleanup is registered only once and remove() does nothing
 * otherwise.
 */
#include "SystemTrust.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Changes are made under a lock on the bundle's folder.
const char kLockedFolder[] = "/etc/ssl/certs";
// Set after the first successful add(); it stays set when remove() cannot rewrite the bundle, so a
// later call tries again.
bool gAdded = false;

// Both marks end in a newline so a block occupies whole lines; withoutBlocks() compares each line
// plus a newline against this form.
QByteArray beginMark(qint64 pid) { return "# kestrovatv-test-ca " + QByteArray::number(pid) + " begin\n"; }
QByteArray endMark(qint64 pid) { return "# kestrovatv-test-ca " + QByteArray::number(pid) + " end\n"; }

// Signal 0 only checks that the process exists; EPERM means it exists but belongs to another user,
// so it still counts as running.
bool processRuns(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// Holds the lock for the life of the object (released by the system if the
// process dies).
class Lock
{
public:
    Lock()
    {
        // O_CLOEXEC keeps programs started by the test from inheriting the lock, and flock blocks
        // until other holders release it; on any failure mFd ends as -1 and held() reports false.
        mFd = ::open(kLockedFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (mFd >= 0 && ::flock(mFd, LOCK_EX) != 0) {
            ::close(mFd);
            mFd = -1;
        }
    }
    ~Lock()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    bool held() const { return mFd >= 0; }

private:
    int mFd = -1;
};

// The bundle without the blocks of `pid` (all of them when pid is 0) and of
// processes that have ended.
QByteArray withoutBlocks(const QByteArray &bundle, qint64 pid)
{
    static const QRegularExpression mark(QStringLiteral("^# kestrovatv-test-ca (\\d+) begin$"));
    QByteArray out;
    const QList<QByteArray> lines = bundle.split('\n');
    // Owner pid of the block being dropped, or -1 outside a block; a begin mark with no matching
    // end mark drops every line after it.
    qint64 skipping = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        // split() yields an empty last element when the bundle ends in a newline, so leaving out
        // the newline after the last element keeps the ending as it was: "A\nB\n" splits into "A",
        // "B", "" and is rebuilt as "A\nB\n".
        const bool last = i == lines.size() - 1;
        if (skipping >= 0) {
            if (line + '\n' == endMark(skipping))
                skipping = -1;
            continue;
        }
        const QRegularExpressionMatch m = mark.match(QString::fromLatin1(line));
        if (m.hasMatch()) {
            const qint64 owner = m.captured(1).toLongLong();
            // Blocks of other live processes are kept, so tests running in parallel each keep
            // their own CA.
            if (owner == pid || !processRuns(owner)) {
                skipping = owner;
                continue;
            }
        }
        out += line;
        if (!last)
            out += '\n';
    }
    return out;
}

bool rewrite(const QByteArray &data, QString *problem)
{
    QSaveFile file(SystemTrust::bundlePath());
    // QSaveFile writes a temporary file and renames it over the bundle only on commit(), so a
    // failed write leaves the old bundle in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush() || !file.commit()) {
        if (problem)
            *problem = QStringLiteral("cannot write %1: %2").arg(SystemTrust::bundlePath(), file.errorString());
        return false;
    }
    // Mode 0644, so processes without root can still read the replaced bundle.
    QFile::setPermissions(SystemTrust::bundlePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}

bool readBundle(QByteArray *data, QString *problem)
{
    QFile file(SystemTrust::bundlePath());
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = QStringLiteral("cannot read %1: %2").arg(SystemTrust::bundlePath(), file.errorString());
        return false;
    }
    *data = file.readAll();
    return true;
}

void removeAtExit() { SystemTrust::remove(); }
} // namespace

QString SystemTrust::bundlePath() { return QStringLiteral("/etc/ssl/certs/ca-certificates.crt"); }

bool SystemTrust::add(const QString &caFile, QString *problem)
{
    QFile ca(caFile);
    if (!ca.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = QStringLiteral("cannot read %1").arg(caFile);
        return false;
    }
    QByteArray pem = ca.readAll();
    if (!pem.contains("-----BEGIN CERTIFICATE-----")) {
        if (problem)
            *problem = QStringLiteral("%1 holds no certificate").arg(caFile);
        return false;
    }
    // The end mark must start on a line of its own.
    if (!pem.endsWith('\n'))
        pem += '\n';
    // Taken only after the CA file is checked, and held until return so read, filter and write
    // happen as one step.
    Lock lock;
    if (!lock.held()) {
        if (problem)
            *problem = QStringLiteral("cannot lock %1").arg(QString::fromLatin1(kLockedFolder));
        return false;
    }
    QByteArray bundle;
    if (!readBundle(&bundle, problem))
        return false;
    const qint64 pid = QCoreApplication::applicationPid();
    // Dropping this process's earlier block first makes a repeated add() replace the CA instead of
    // stacking copies.
    bundle = withoutBlocks(bundle, pid);
    if (!bundle.isEmpty() && !bundle.endsWith('\n'))
        bundle += '\n';
    bundle += beginMark(pid) + pem + endMark(pid);
    if (!rewrite(bundle, problem))
        return false;
    // Registers the exit cleanup once per process.
    if (!gAdded)
        std::atexit(removeAtExit);
    gAdded = true;
    return true;
}

void SystemTrust::remove()
{
    if (!gAdded)
        return;
    Lock lock;
    QByteArray bundle;
    if (!lock.held() || !readBundle(&bundle, nullptr))
        return;
    // Unchanged content means no block of this process was found, so nothing is rewritten and
    // gAdded stays set.
    const QByteArray cleaned = withoutBlocks(bundle, QCoreApplication::applicationPid());
    if (cleaned != bundle && rewrite(cleaned, nullptr))
        gAdded = false;
}
