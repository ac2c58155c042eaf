/*
 * Helpers for the playlist tests: they write and read files, open the shared main window, and
 * build inputs that are not regular playlist files. makeNonPlaylist creates each input kind listed
 * by addNonPlaylistRows and reports any FIFO path through its out-parameter. That path can then be
 * passed to FifoWriter, whose thread writes one row once a reader opens the FIFO; wasRead shows
 * whether that happened.
 */
#include "PlaylistSuite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/Shared.h"
#include "playlist/MainWindow.h"
#include "playlist/PlaylistText.h"

bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Fails if the open fails, the write is short or the flush fails.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    // A missing file and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

MainWindow *openMainWindow()
{
    MainWindow *w = shared<MainWindow>();
    // A window that is not exposed is still returned, after only a warning.
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("main window not exposed");
    return w;
}

bool makeFifo(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

struct FifoWriter::State {
    std::atomic<bool> stop{false};
    std::atomic<bool> read{false};
    std::thread thread;
};

FifoWriter::FifoWriter(const QString &path) : mState(new State)
{
    const QByteArray name = QFile::encodeName(path);
    State *state = mState;
    state->thread = std::thread([state, name] {
        if (name.isEmpty())
            return;
        // Opening the write end without waiting succeeds only once a reader
        // has the FIFO open (or is waiting in its open()).
        for (int i = 0; i < 200 && !state->stop; ++i) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                state->read = true;
                const char row[] = "0\tfifo\t\tFrom a FIFO\t100\n";
                [[maybe_unused]] const ssize_t written = ::write(fd, row, sizeof row - 1);
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

FifoWriter::~FifoWriter()
{
    // The loop checks stop before each try, so the join waits for at most one sleep.
    mState->stop = true;
    mState->thread.join();
    delete mState;
}

bool FifoWriter::wasRead() const { return mState->read; }

QString makeNonPlaylist(const QString &kind, const QString &folder, QString *fifo)
{
    // Spaces become dashes, so "link to fifo" gives "link-to-fifo.ktvp".
    const QString file = QDir(folder).filePath(QString(kind).replace(QLatin1Char(' '), QLatin1Char('-')) +
                                               QStringLiteral(".ktvp"));
    // Kinds other than the two FIFO kinds leave this empty, so a FifoWriter built on it returns at
    // once.
    fifo->clear();
    if (kind == QLatin1String("device"))
        return QStringLiteral("/dev/zero");
    if (kind == QLatin1String("fifo")) {
        *fifo = file;
        return makeFifo(file) ? file : QString();
    }
    if (kind == QLatin1String("link to fifo")) {
        *fifo = QDir(folder).filePath(QStringLiteral("behind-the-link"));
        // The FIFO path is set even when the link fails.
        return makeFifo(*fifo) && QFile::link(*fifo, file) ? file : QString();
    }
    if (kind == QLatin1String("large")) {
        QFile big(file);
        const bool made = big.open(QIODevice::WriteOnly) && big.write("0\ta\t\tA\t100\n") > 0 &&
                          big.resize(PlaylistText::kMaxFileBytes + 1);
        return made ? file : QString();
    }
    if (kind == QLatin1String("nul")) {
        const char withNul[] = "0\ta\t\tA\t100\n1\tb\0\t\tB\t50\n";
        // Subtracting one drops only the terminating NUL, so the NUL inside the second row is
        // kept.
        return writeWholeFile(file, QByteArray(withNul, sizeof withNul - 1)) ? file : QString();
    }
    return QString();
}

void addNonPlaylistRows()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"fifo", "link to fifo", "device", "large", "nul"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}
