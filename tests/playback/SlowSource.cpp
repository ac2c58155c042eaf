/*
 * Serves one MP4 file over HTTP on localhost after a fixed delay, and in Stalls mode stops sending
 * at the start of its sample data. The constructor reads the file, fixes the cut point and starts
 * listening. Each connection gets one answer: once the request's header block has arrived, a
 * single-shot timer calls serve after mDelayMs. serve honours one byte range and announces the
 * full length in its headers, but sends only the bytes before mCut; a connection whose range
 * reaches past the cut is left open.
 */
#include "SlowSource.h"

#include <QFile>
#include <QtEndian>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Where the samples of an MP4 begin: just inside its top-level "mdat" box.
qint64 samplesStart(const QByteArray &mp4)
{
    // Walks the top-level boxes. Each begins with a 4-byte big-endian size and a 4-byte type, and
    // size 1 means a 64-bit size follows (header 16). A 24-byte box at 0 moves at to 24.
    qint64 at = 0;
    while (at + 8 <= mp4.size()) {
        qint64 size = qFromBigEndian<quint32>(mp4.constData() + at);
        qint64 header = 8;
        if (size == 1 && at + 16 <= mp4.size()) {
            size = qint64(qFromBigEndian<quint64>(mp4.constData() + at + 8));
            header = 16;
        }
        if (mp4.mid(at + 4, 4) == "mdat")
            return at + header;
        // A size smaller than its header would never advance at, so the walk stops there.
        if (size < header)
            break;
        at += size;
    }
    // With no mdat found, the cut is the end and nothing is withheld.
    return mp4.size();
}
} // namespace

SlowSource::SlowSource(const QString &file, int delayMs, Mode mode) : mDelayMs(delayMs)
{
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        mBody = f.readAll();
    mCut = mode == Stalls ? samplesStart(mBody) : mBody.size();
    connect(&mServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = mServer.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // peek leaves the request in the buffer for serve, and the answered flag keeps
                // later readyRead signals from scheduling a second reply.
                if (socket->property("answered").toBool() || !socket->peek(16384).contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                ++mRequests;
                // The timer's context is the socket, so if the socket is deleted before the delay
                // ends, serve is not called.
                QTimer::singleShot(mDelayMs, socket, [this, socket] { serve(socket); });
            });
        }
    });
    mServer.listen(QHostAddress::LocalHost);
}

QUrl SlowSource::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/movie.mp4").arg(mServer.serverPort()));
}

void SlowSource::serve(QTcpSocket *socket)
{
    const QByteArray request = socket->readAll();
    const bool head = request.startsWith("HEAD ");
    qint64 from = 0, to = mBody.size() - 1;
    const QRegularExpressionMatch range =
        QRegularExpression(QStringLiteral("\\r\\nRange: *bytes=(\\d+)-(\\d*)"), QRegularExpression::CaseInsensitiveOption)
            .match(QString::fromLatin1(request));
    QByteArray status = "200 OK";
    QByteArray extra;
    if (range.hasMatch()) {
        from = range.captured(1).toLongLong();
        if (!range.captured(2).isEmpty())
            to = qMin(to, range.captured(2).toLongLong());
        status = "206 Partial Content";
        extra = "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/' +
                QByteArray::number(mBody.size()) + "\r\n";
    }
    // A 1000-byte file with "bytes=100-" gives 100 to 999, so length 900; a start past the end
    // gives 0.
    const qint64 length = from <= to ? to - from + 1 : 0;
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n" + extra +
                  "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n");
    if (!head)
        socket->write(mBody.mid(from, qMax<qint64>(0, qMin(to + 1, mCut) - from)));
    // Closes only when nothing was held back; otherwise the client waits for bytes that never
    // arrive.
    if (head || to < mCut)
        socket->disconnectFromHost();
    // else: the rest never comes, and the connection stays open.
}
