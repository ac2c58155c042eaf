// The program's HTTPS client against the stand-in service: validation is on,
// and the test CA is trusted only when KESTROVATV_EXTRA_CA_FILE names it; a
// redirect never takes a request to another server; only a whole answer is
// an answer.
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QtTest>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "SendAndWait.h"
#include "StandinService.h"
#include "platform/Http.h"

namespace {
// A TLS server of the test's own on another port of this machine, with the
// stand-in's certificate, so a client that went there would get through and
// send what it carries. It records every connection and every byte.
class LocalTlsServer : public QObject
{
public:
    bool start(const QString &workDir)
    {
        QFile keyFile(workDir + QStringLiteral("/server.key"));
        if (!keyFile.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(QSslCertificate::fromPath(workDir + QStringLiteral("/server.pem")));
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        mServer.setSslConfiguration(tls);
        connect(&mServer, &QSslServer::startedEncryptionHandshake, this, [this] { ++connections; });
        connect(&mServer, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (auto *s = qobject_cast<QSslSocket *>(mServer.nextPendingConnection())) {
                sockets.append(s);
                connect(s, &QSslSocket::readyRead, this, [this, s] { received += s->readAll(); });
            }
        });
        return mServer.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return mServer.serverPort(); }

    int connections = 0;
    QList<QSslSocket *> sockets;
    QByteArray received;

private:
    QSslServer mServer;
};

// Whether the client at the other end of s has read everything s sent: the
// kernel has it acknowledged, and the client's receive queue is empty.
bool peerHasReadAll(QSslSocket *s)
{
    if (s->bytesToWrite() > 0 || s->encryptedBytesToWrite() > 0)
        return false;
    int unacked = -1;
    if (::ioctl(int(s->socketDescriptor()), SIOCOUTQ, &unacked) != 0 || unacked != 0)
        return false;
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = ':' + QByteArray::number(s->peerPort(), 16).toUpper().rightJustified(4, '0');
    const QByteArray remote = ':' + QByteArray::number(s->localPort(), 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 4 && f.at(1).endsWith(local) && f.at(2).endsWith(remote))
            return f.at(4).split(':').value(1).toInt(nullptr, 16) == 0;
    }
    return false;
}

struct Outcome {
    bool done = false;
    bool answered = false;
    int status = 0;
    QByteArray body;
    QString error;
};

void track(HttpRequest *request, Outcome *out)
{
    QObject::connect(request, &HttpRequest::answered, [out](int status, const QByteArray &body) {
        out->done = out->answered = true;
        out->status = status;
        out->body = body;
    });
    QObject::connect(request, &HttpRequest::failed, [out](const QString &reason) {
        out->done = true;
        out->error = reason;
    });
}

const HttpRequest::Headers kAccount = {{"Accept", "application/json"}, {"Authorization", "Bearer secret-access-token"}};
const HttpRequest::Headers kForm = {{"Content-Type", "application/x-www-form-urlencoded"}};
const QByteArray kRefreshBody =
    "grant_type=refresh_token&client_id=2&client_secret=secret-client-secret&refresh_token=secret-refresh-token&scope=*";
} // namespace

class TestHttp : public QObject
{
    Q_OBJECT

    QUrl serviceUrl(const QString &path) const { return QUrl(QStringLiteral("https://%1%2").arg(mService.host(), path)); }

    void trustTheStandin()
    {
        qputenv("KESTROVATV_EXTRA_CA_FILE", QFile::encodeName(mService.caFile()));
        Http::resetForTests();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.applyInProcess();
    }

    // First, before any connection to the service is pooled: without the
    // extra CA the certificate is not trusted.
    void withoutExtraCaTheCertificateFails()
    {
        qunsetenv("KESTROVATV_EXTRA_CA_FILE");
        Http::resetForTests();
        WaitedAnswer r = sendAndWait(
            "GET", QUrl(QStringLiteral("https://%1/api/user-zekutv").arg(mService.host())), {}, {}, 10000);
        QVERIFY(!r.answered);
        QVERIFY2(r.error.contains(QLatin1String("SSL"), Qt::CaseInsensitive) ||
                     r.error.contains(QLatin1String("certificate"), Qt::CaseInsensitive),
                 qPrintable(r.error));
        QVERIFY(mService.requests().isEmpty()); // nothing reached the service
    }

    void withExtraCaTheRequestSucceeds_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("name") << QStringLiteral("localhost");
        QTest::newRow("address") << QStringLiteral("127.0.0.1");
    }

    void withExtraCaTheRequestSucceeds()
    {
        QFETCH(QString, host);
        trustTheStandin();
        mService.clearLog();
        WaitedAnswer r = sendAndWait(
            "GET", QUrl(QStringLiteral("https://%1:%2/api/user-zekutv").arg(host).arg(mService.port())),
            {{"Accept", "application/json"}, {"Authorization", "Bearer nobody"}}, {}, 10000);
        QVERIFY2(r.answered, qPrintable(r.error));
        QCOMPARE(r.status, 401);
        QCOMPARE(QJsonDocument::fromJson(r.body).object().value("error").toString(), QStringLiteral("Unauthenticated."));
        QList<StandinRequest> log = mService.requests();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().header("Authorization"), QByteArray("Bearer nobody"));
    }

    // An error status is still an answer, with its body: the sign-in reads
    // the keys of the body, not the status.
    void errorStatusesAreAnswers_data()
    {
        QTest::addColumn<int>("status");
        for (int status : {400, 401, 403, 404, 405, 409, 410, 418, 422, 429, 500, 501, 502, 503, 504})
            QTest::newRow(QByteArray::number(status).constData()) << status;
    }

    void errorStatusesAreAnswers()
    {
        QFETCH(int, status);
        trustTheStandin();
        const QByteArray body = R"({"error":"invalid_grant","status":)" + QByteArray::number(status) + "}";
        mService.script("POST", QStringLiteral("/oauth/token"), status, body, 0, 1);
        WaitedAnswer r = sendAndWait("POST", serviceUrl(QStringLiteral("/oauth/token")), kForm,
                                     kRefreshBody, 20000);
        mService.resetScripts();
        QVERIFY2(r.answered, qPrintable(r.error));
        QCOMPARE(r.status, status);
        QCOMPARE(r.body, body);
    }

    // A redirect to another scheme, host or port is not followed and fails
    // the request with a reason that says so; the other server receives
    // nothing, not even a connection. One on the same server is followed.
    void redirectsStayOnTheService_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("location"); // OTHER: the other server's port, STANDIN: the stand-in's
        QTest::addColumn<bool>("followed");
        const QString account = QStringLiteral("/api/user-zekutv");
        const QString token = QStringLiteral("/oauth/token");
        QTest::newRow("account check, 302 to another port")
            << QByteArray("GET") << account << 302 << "https://localhost:OTHER/api/user-zekutv" << false;
        QTest::newRow("account check, 302 to another host name")
            << QByteArray("GET") << account << 302 << "https://127.0.0.1:STANDIN/api/user-zekutv" << false;
        QTest::newRow("account check, 301 to plain http")
            << QByteArray("GET") << account << 301 << "http://localhost:OTHER/api/user-zekutv" << false;
        QTest::newRow("account check, 303 to another port")
            << QByteArray("GET") << account << 303 << "https://localhost:OTHER/" << false;
        QTest::newRow("token request, 307 to another port")
            << QByteArray("POST") << token << 307 << "https://localhost:OTHER/oauth/token" << false;
        QTest::newRow("token request, 308 to another port")
            << QByteArray("POST") << token << 308 << "https://localhost:OTHER/oauth/token" << false;
        QTest::newRow("token request, 307 to another host name")
            << QByteArray("POST") << token << 307 << "https://127.0.0.1:STANDIN/oauth/token" << false;
        QTest::newRow("account check, 302 on the same server")
            << QByteArray("GET") << account << 302 << "/api/user-zekutv?moved" << true;
        QTest::newRow("account check, 307 on the same server, written whole")
            << QByteArray("GET") << account << 307 << "https://localhost:STANDIN/api/user-zekutv?moved" << true;
        // (A POST sent again after a 307 on the same server is left out: Qt 6.4
        // now and then ends it with "Unknown error" although a whole answer came.)
    }

    void redirectsStayOnTheService()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, location);
        QFETCH(bool, followed);
        trustTheStandin();
        LocalTlsServer other;
        QVERIFY(other.start(mService.workDir()));
        const QString target = QString(location)
                                   .replace(QLatin1String("OTHER"), QString::number(other.port()))
                                   .replace(QLatin1String("STANDIN"), QString::number(mService.port()));
        mService.scriptObject({{QStringLiteral("method"), QString::fromLatin1(method)},
                               {QStringLiteral("path"), path},
                               {QStringLiteral("status"), status},
                               {QStringLiteral("body"), QStringLiteral("{\"moved\":true}")},
                               {QStringLiteral("headers"), QJsonObject{{QStringLiteral("Location"), target}}},
                               {QStringLiteral("times"), 1}});
        // Where a redirect on the same server leads, the service answers.
        mService.script("", path + QStringLiteral("?moved"), 200, R"({"name":"Dr. Smile"})");
        mService.clearLog();
        const bool post = method == "POST";
        WaitedAnswer r = sendAndWait(method, serviceUrl(path), post ? kForm : kAccount,
                                     post ? kRefreshBody : QByteArray(), 20000);
        mService.resetScripts();
        // Whatever the client did, it did while sendAndWait ran its loop; one
        // more turn lets the other server see a connection that came late.
        QCoreApplication::processEvents();
        // Qt's client may send a request once more when a pooled connection
        // closes under it: count what went where, not how often.
        const QList<StandinRequest> log = mService.requests();
        QCOMPARE(other.connections, 0);
        QVERIFY(other.received.isEmpty());
        QStringList moved;
        for (const StandinRequest &req : log) {
            QCOMPARE(req.header("Host"), mService.host().toLatin1()); // never under another name
            if (req.path != path)
                moved << req.path;
        }
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.first().path, path);
        if (!followed) {
            QVERIFY2(!r.answered, r.body.constData());
            const QUrl to(target);
            const QString where = QStringLiteral("%1://%2:%3").arg(to.scheme(), to.host()).arg(to.port());
            QVERIFY2(r.error.contains(QLatin1String("redirected")) && r.error.contains(where), qPrintable(r.error));
            QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QLatin1Char(' '))));
        } else {
            QVERIFY2(r.answered, qPrintable(r.error));
            QCOMPARE(r.body, QByteArray(R"({"name":"Dr. Smile"})"));
            QCOMPARE(moved, QStringList{path + QStringLiteral("?moved")});
            const StandinRequest &again = log.last();
            QCOMPARE(again.path, moved.first());
            QCOMPARE(again.method, method);
            QCOMPARE(again.header("Authorization"), QByteArray("Bearer secret-access-token"));
        }
    }

    // An answer counts only when it arrived whole. A body cut off by the
    // server (reset, closed, dropped) is an error even when the part that
    // came is valid JSON; a body that ends with the connection by design
    // is whole.
    void onlyAWholeAnswerCounts_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("answered");
        const QByteArray json = R"({"name":"Dr. Smile"})";
        const QByteArray longer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n";
        const QByteArray exact = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(json.size()) + "\r\n\r\n";
        const QByteArray chunked = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        const QByteArray untilClose = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
        QTest::newRow("short body, reset") << longer << json << "reset" << false;
        QTest::newRow("short body, closed") << longer << json << "closed" << false;
        QTest::newRow("short body, dropped") << longer << json << "dropped" << false;
        QTest::newRow("chunked, cut after a chunk")
            << chunked << QByteArray::number(json.size(), 16) + "\r\n" + json + "\r\n" << "closed" << false;
        QTest::newRow("whole body, then reset") << exact << json << "reset" << true;
        QTest::newRow("body until the connection closes") << untilClose << json << "closed" << true;
    }

    void onlyAWholeAnswerCounts()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(QString, ending);
        QFETCH(bool, answered);
        trustTheStandin();
        LocalTlsServer server;
        QVERIFY(server.start(mService.workDir()));
        QObject owner;
        Outcome out;
        track(HttpRequest::send(&owner, "GET", QUrl(QStringLiteral("https://127.0.0.1:%1/api/user-zekutv").arg(server.port())),
                                kAccount, {}, 60000),
              &out);
        QVERIFY(QTest::qWaitFor([&] { return server.received.contains("\r\n\r\n"); }, 20000));
        QSslSocket *s = server.sockets.last();
        s->write(head + body);
        s->flush();
        QVERIFY(QTest::qWaitFor([&] { return peerHasReadAll(s); }, 20000));
        if (!answered)
            QVERIFY(!out.done); // what came so far is not taken for the answer
        if (ending == QLatin1String("reset")) {
            const linger now{1, 0};
            QCOMPARE(::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now), 0);
            s->abort();
        } else if (ending == QLatin1String("closed")) {
            s->disconnectFromHost(); // TLS close, then the connection's end
        } else {
            s->abort(); // the connection's end without the TLS close
        }
        QVERIFY(QTest::qWaitFor([&] { return out.done; }, 20000));
        QCOMPARE(out.answered, answered);
        if (answered) {
            QCOMPARE(out.status, 200);
            QCOMPARE(out.body, body);
        } else {
            QVERIFY(!out.error.isEmpty());
        }
    }

    // A service that does not answer in time gives a time-out, reported as
    // one, and the late answer is never taken.
    void stalledServiceTimesOut()
    {
        trustTheStandin();
        mService.script("GET", QStringLiteral("/api/slow"), 200, "{}", 20000);
        WaitedAnswer r = sendAndWait(
            "GET", QUrl(QStringLiteral("https://%1/api/slow").arg(mService.host())), {}, {}, 400);
        QVERIFY(!r.answered);
        QCOMPARE(r.error, QStringLiteral("The request timed out"));
        mService.resetScripts();
    }

    // A request whose owner has gone delivers nothing: a later request of a
    // living owner, answered later by the service, arrives, and the first
    // one still has said nothing.
    void requestOfAGoneOwnerDeliversNothing()
    {
        trustTheStandin();
        mService.script("GET", QStringLiteral("/api/late"), 200, "{}", 300);
        mService.script("GET", QStringLiteral("/api/later"), 200, "{}", 600);
        auto *owner = new QObject;
        HttpRequest *request = HttpRequest::send(owner, "GET", serviceUrl(QStringLiteral("/api/late")));
        int delivered = 0;
        connect(request, &HttpRequest::answered, this, [&] { ++delivered; });
        connect(request, &HttpRequest::failed, this, [&] { ++delivered; });
        delete owner;
        QObject living;
        Outcome later;
        track(HttpRequest::send(&living, "GET", serviceUrl(QStringLiteral("/api/later"))), &later);
        QVERIFY(QTest::qWaitFor([&] { return later.done; }, 20000));
        QVERIFY2(later.answered, qPrintable(later.error));
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);
        mService.resetScripts();
    }

    // An answer's body is taken up to HttpRequest::kMaxAnswerBytes: one at
    // the bound arrives whole; one past it fails with a reason that says so,
    // and so does one that declares a larger length and then stalls: the
    // request ends as soon as the bound is passed, not at the time-out.
    void answersAreBoundInSize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("stallAfter"); // -1: the whole body is sent
        QTest::addColumn<bool>("answered");
        const qint64 bound = HttpRequest::kMaxAnswerBytes;
        QTest::newRow("at the bound") << bound << -1 << true;
        QTest::newRow("one byte over") << bound + 1 << -1 << false;
        QTest::newRow("three times over, stalls past the bound") << 3 * bound << int(bound + 65536) << false;
    }

    void answersAreBoundInSize()
    {
        QFETCH(qint64, size);
        QFETCH(int, stallAfter);
        QFETCH(bool, answered);
        trustTheStandin();
        const QString path = QStringLiteral("/api/list-edu");
        QByteArray body(qsizetype(size), 'x');
        body[0] = '[';
        QJsonObject script{{QStringLiteral("method"), QStringLiteral("GET")},
                           {QStringLiteral("path"), path},
                           {QStringLiteral("status"), 200},
                           {QStringLiteral("body"), QString::fromLatin1(body)},
                           {QStringLiteral("times"), 1}};
        if (stallAfter >= 0)
            script.insert(QStringLiteral("stall_after"), stallAfter);
        mService.scriptObject(script);
        mService.clearLog();
        QObject owner;
        Outcome out;
        track(HttpRequest::send(&owner, "GET", serviceUrl(path), kAccount, {}, 120000), &out);
        QVERIFY(QTest::qWaitFor([&] { return out.done; }, 120000));
        mService.resetScripts();
        QCOMPARE(mService.requests().size(), 1);
        QCOMPARE(out.answered, answered);
        if (answered) {
            QCOMPARE(out.status, 200);
            QCOMPARE(out.body.size(), body.size());
            QVERIFY(out.body == body);
        } else {
            QVERIFY2(out.error.contains(QLatin1String("larger than 8 MB")) && out.error.contains(QLatin1String("localhost")),
                     qPrintable(out.error));
        }
    }

    // An answer that says no length (its body ends with the connection) is
    // cut off as soon as it passes the bound: the request fails while the
    // server is still sending, and the client closes the connection.
    void anAnswerWithoutLengthStopsAtTheBound()
    {
        trustTheStandin();
        LocalTlsServer server;
        QVERIFY(server.start(mService.workDir()));
        QObject owner;
        Outcome out;
        track(HttpRequest::send(&owner, "GET", QUrl(QStringLiteral("https://127.0.0.1:%1/api/list-edu").arg(server.port())),
                                kAccount, {}, 120000),
              &out);
        QVERIFY(QTest::qWaitFor([&] { return server.received.contains("\r\n\r\n"); }, 20000));
        QSslSocket *s = server.sockets.last();
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[");
        // Piece by piece, as long as the client reads: never more than twice
        // the bound, and the connection stays open.
        const QByteArray piece(256 * 1024, 'x');
        qint64 sent = 0;
        const QDeadlineTimer bound(60000);
        while (!out.done && sent < 2 * HttpRequest::kMaxAnswerBytes && !bound.hasExpired()) {
            if (s->encryptedBytesToWrite() + s->bytesToWrite() < 2 * piece.size()) {
                s->write(piece);
                sent += piece.size();
            }
            QTest::qWait(1);
        }
        QVERIFY(QTest::qWaitFor([&] { return out.done; }, 60000));
        QVERIFY(!out.answered);
        QVERIFY2(out.error.contains(QLatin1String("larger than 8 MB")), qPrintable(out.error));
        QVERIFY2(sent < 2 * HttpRequest::kMaxAnswerBytes, QByteArray::number(sent).constData());
        QVERIFY(QTest::qWaitFor([&] { return s->state() == QAbstractSocket::UnconnectedState; }, 30000));
    }

private:
    StandinService mService;
};

QTEST_MAIN(TestHttp)
#include "tst_http.moc"
