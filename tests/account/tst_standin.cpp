// The stand-in service itself: default answers, scripts, the request log,
// delays that block no one, keep-alive, cut-off bodies, the playback and
// catalogue paths.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "StandinService.h"
#include "platform/Http.h"

class TestStandin : public QObject
{
    Q_OBJECT

    StandinService mService;

    static constexpr int kBound = 20000; // a bound for a loaded machine, not an expectation

    HttpRequest::Result get(const QString &path, const HttpRequest::Headers &headers = {})
    {
        return HttpRequest::sendAndWait("GET", QUrl(QStringLiteral("https://%1%2").arg(mService.host(), path)), headers,
                                        {}, kBound);
    }
    HttpRequest::Result post(const QString &path, const QByteArray &body)
    {
        return HttpRequest::sendAndWait("POST", QUrl(QStringLiteral("https://%1%2").arg(mService.host(), path)),
                                        {{"Content-Type", "application/x-www-form-urlencoded"}}, body, kBound);
    }
    static QJsonObject object(const HttpRequest::Result &r) { return QJsonDocument::fromJson(r.body).object(); }

    // An answer with its headers (HttpRequest gives none).
    struct Fetched {
        bool answered = false;
        int status = 0;
        QByteArray body;
        QList<QNetworkReply::RawHeaderPair> headers;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &h : headers) {
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return h.second;
            }
            return {};
        }
    };
    Fetched fetch(const QByteArray &method, const QString &path, const HttpRequest::Headers &headers = {})
    {
        QNetworkRequest request(QUrl(QStringLiteral("https://%1%2").arg(mService.host(), path)));
        request.setSslConfiguration(Http::tlsConfiguration());
        for (const auto &h : headers)
            request.setRawHeader(h.first, h.second);
        std::unique_ptr<QNetworkReply> reply(Http::manager()->sendCustomRequest(request, method));
        Fetched f;
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kBound)) {
            f.error = QNetworkReply::TimeoutError;
            return f;
        }
        f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        f.answered = f.status > 0;
        f.body = reply->readAll();
        f.headers = reply->rawHeaderPairs();
        f.error = reply->error();
        return f;
    }
    HttpRequest::Headers bearer() { return {{"Authorization", "Bearer " + mService.issueTokens().first.toUtf8()}}; }
    // A valid storage token, as the service issues it.
    QString storageToken() { return QString::fromUtf8(get(QStringLiteral("/api/sas-token"), bearer()).body); }

    // A TLS connection of its own to the service, for what Qt's client hides.
    bool connectRaw(QSslSocket &s)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(mService.caFile()));
        s.setSslConfiguration(tls);
        s.connectToHostEncrypted(QStringLiteral("localhost"), quint16(mService.port()));
        return s.waitForEncrypted(kBound);
    }
    // Reads from s until done(data) or the connection closes.
    static QByteArray readUntil(QSslSocket &s, const std::function<bool(const QByteArray &)> &done)
    {
        QByteArray data;
        const bool ended = QTest::qWaitFor([&] {
            s.waitForReadyRead(50);
            data += s.readAll();
            return done(data) || s.state() != QAbstractSocket::ConnectedState;
        }, kBound);
        Q_UNUSED(ended); // the caller checks what came
        return data + s.readAll();
    }

    // The sign-in requests against a service of a test's own (trusted in
    // this process by its applyInProcess()).
    using Tokens = QPair<QString, QString>;
    static Tokens grant(const StandinService &service, const QByteArray &form)
    {
        QJsonObject o = object(HttpRequest::sendAndWait(
            "POST", QUrl(QStringLiteral("https://%1/oauth/token").arg(service.host())),
            {{"Content-Type", "application/x-www-form-urlencoded"}}, "client_id=2&client_secret=s&" + form, kBound));
        return {o.value("access_token").toString(), o.value("refresh_token").toString()};
    }
    static Tokens passwordGrant(const StandinService &service)
    {
        return grant(service, "grant_type=password&username=a%40b&password=p&scope=*");
    }
    static Tokens refreshGrant(const StandinService &service, const QString &refreshToken)
    {
        return grant(service, "grant_type=refresh_token&refresh_token=" + refreshToken.toUtf8() + "&scope=*");
    }
    static int accountStatus(const StandinService &service, const QString &accessToken)
    {
        return HttpRequest::sendAndWait("GET", QUrl(QStringLiteral("https://%1/api/user-zekutv").arg(service.host())),
                                        {{"Authorization", "Bearer " + accessToken.toUtf8()}}, {}, kBound)
            .status;
    }
    static bool startWith(StandinService &service, const QString &stateFile)
    {
        service.setStateFile(stateFile);
        if (!service.start())
            return false;
        service.applyInProcess();
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.applyInProcess();
    }

    void init()
    {
        mService.resetScripts();
        mService.clearLog();
        mService.setAccount(QString(), QString(), QStringLiteral("Demo Dental Practice"));
    }

    void unknownPathIsNotFound()
    {
        HttpRequest::Result r = get(QStringLiteral("/api/nothing-here"));
        QVERIFY2(r.answered, qPrintable(r.error));
        QCOMPARE(r.status, 404);
        QCOMPARE(object(r).value("error").toString(), QStringLiteral("not found"));
    }

    void tokensAndAccount()
    {
        HttpRequest::Result t = post(QStringLiteral("/oauth/token"),
                                     "grant_type=password&client_id=2&client_secret=s&username=a%40b&password=p+q&scope=*");
        QCOMPARE(t.status, 200);
        QJsonObject tokens = object(t);
        QCOMPARE(tokens.value("token_type").toString(), QStringLiteral("Bearer"));
        QCOMPARE(tokens.value("expires_in").toInt(), 3600);
        const QByteArray access = tokens.value("access_token").toString().toUtf8();
        QVERIFY(!access.isEmpty());
        HttpRequest::Result u = get(QStringLiteral("/api/user-zekutv"), {{"Authorization", "Bearer " + access}});
        QCOMPARE(u.status, 200);
        QCOMPARE(object(u).value("name").toString(), QStringLiteral("Demo Dental Practice"));

        // A refresh token works once.
        const QByteArray refresh = "grant_type=refresh_token&client_id=2&client_secret=s&refresh_token=" +
                                   tokens.value("refresh_token").toString().toUtf8() + "&scope=*";
        QCOMPARE(post(QStringLiteral("/oauth/token"), refresh).status, 200);
        HttpRequest::Result again = post(QStringLiteral("/oauth/token"), refresh);
        QVERIFY(object(again).value("access_token").isUndefined());
        QVERIFY(!object(again).value("error").toString().isEmpty());

        mService.expireAccessTokens();
        u = get(QStringLiteral("/api/user-zekutv"), {{"Authorization", "Bearer " + access}});
        QCOMPARE(u.status, 401);
        QCOMPARE(object(u).value("error").toString(), QStringLiteral("Unauthenticated."));
    }

    void configuredAccountRefusesOthers()
    {
        mService.setAccount(QStringLiteral("a@b"), QStringLiteral("p q"), QStringLiteral("X"));
        QJsonObject wrong = object(post(QStringLiteral("/oauth/token"),
                                        "grant_type=password&client_id=2&client_secret=s&username=a%40b&password=p&scope=*"));
        QCOMPARE(wrong.value("error").toString(), QStringLiteral("invalid_grant"));
        QVERIFY(!wrong.contains("access_token"));
        QJsonObject right = object(post(QStringLiteral("/oauth/token"),
                                        "grant_type=password&client_id=2&client_secret=s&username=a%40b&password=p+q&scope=*"));
        QVERIFY(!right.value("access_token").toString().isEmpty());
    }

    void scriptsAnswerTheirCountThenTheDefault()
    {
        mService.script("GET", QStringLiteral("/api/x"), 503, "<html>down</html>", 0, 2);
        mService.script("", QStringLiteral("/api/x"), 200, R"({"then":1})", 0, 1);
        QCOMPARE(get(QStringLiteral("/api/x")).status, 503);
        QCOMPARE(get(QStringLiteral("/api/x?q=1")).body, QByteArray("<html>down</html>")); // query ignored
        QCOMPARE(get(QStringLiteral("/api/x")).status, 200);
        QCOMPARE(get(QStringLiteral("/api/x")).status, 404);
        // A method that does not fit and a script path with a query.
        mService.script("POST", QStringLiteral("/api/y"), 201, "{}");
        mService.script("GET", QStringLiteral("/api/y?id=7"), 202, "{}");
        QCOMPARE(get(QStringLiteral("/api/y")).status, 404);
        QCOMPARE(get(QStringLiteral("/api/y?id=7")).status, 202);
        QCOMPARE(get(QStringLiteral("/api/y?id=8")).status, 404);
        mService.resetScripts();
        QCOMPARE(get(QStringLiteral("/api/y?id=7")).status, 404);
    }

    void logKeepsHeaderOrderAndBody()
    {
        HttpRequest::Result r = HttpRequest::sendAndWait(
            "POST", QUrl(QStringLiteral("https://%1/api/log?x=1").arg(mService.host())),
            {{"Zeta", "1"}, {"Alpha", "2"}, {"Middle", "3"}}, QByteArray("\x00\xffraw", 5), kBound);
        QVERIFY(r.answered);
        QList<StandinRequest> log = mService.requests();
        QCOMPARE(log.size(), 1); // control requests are not logged
        QCOMPARE(log[0].method, QByteArray("POST"));
        QCOMPARE(log[0].path, QStringLiteral("/api/log?x=1"));
        QCOMPARE(log[0].body, QByteArray("\x00\xffraw", 5));
        QList<QByteArray> names = log[0].headerNames();
        QVERIFY(names.indexOf("Zeta") < names.indexOf("Alpha"));
        QVERIFY(names.indexOf("Alpha") < names.indexOf("Middle"));
        mService.clearLog();
        QVERIFY(mService.requests().isEmpty());
    }

    // A delayed answer holds up neither other connections nor the log: while
    // one is held back, other requests are answered, a delayed one among them.
    void delayBlocksNoOne()
    {
        // Held far longer than any other request here may take.
        mService.script("GET", QStringLiteral("/slow"), 200, "{}", 6 * kBound, 1);
        mService.script("GET", QStringLiteral("/later"), 200, R"({"later":1})", 200, 1);
        QObject owner;
        bool slowDone = false;
        HttpRequest *slow = HttpRequest::send(&owner, "GET", QUrl(QStringLiteral("https://%1/slow").arg(mService.host())));
        connect(slow, &HttpRequest::answered, &owner, [&] { slowDone = true; });
        QVERIFY(QTest::qWaitFor([&] { return mService.requests(QStringLiteral("/slow")).size() == 1; }, kBound));
        HttpRequest::Result fast = get(QStringLiteral("/fast"));
        QVERIFY2(fast.answered, qPrintable(fast.error));
        QCOMPARE(fast.status, 404);
        HttpRequest::Result later = get(QStringLiteral("/later"));
        QVERIFY2(later.answered, qPrintable(later.error));
        QCOMPARE(later.body, QByteArray(R"({"later":1})"));
        QVERIFY(!slowDone);
    }

    void closeScriptDropsTheConnection()
    {
        // Unlimited: the client sends a request again once when a reused
        // connection closes under it.
        mService.scriptClose("GET", QStringLiteral("/drop"));
        HttpRequest::Result r = get(QStringLiteral("/drop"));
        QVERIFY(!r.answered);
        QVERIFY(!r.error.isEmpty());
        mService.resetScripts();
        QCOMPARE(get(QStringLiteral("/drop")).status, 404);
    }

    // Two requests on one connection, and a bad request answered and closed.
    void keepAliveAndBadRequests()
    {
        QSslSocket s;
        QVERIFY(connectRaw(s));
        s.write("GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray data;
        QVERIFY(QTest::qWaitFor([&] {
            s.waitForReadyRead(50);
            data += s.readAll();
            return data.count("HTTP/1.1 404") == 2;
        }, kBound));
        QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
        s.write("NONSENSE\r\n\r\n");
        data.clear();
        QVERIFY(QTest::qWaitFor([&] {
            s.waitForReadyRead(50);
            data += s.readAll();
            return s.state() != QAbstractSocket::ConnectedState;
        }, kBound));
        QVERIFY(data.startsWith("HTTP/1.1 400"));
        QCOMPARE(mService.requests().size(), 2);
    }

    // A body cut short: the headers give the whole length, then the first
    // bytes come and the connection is dropped, or stays open with nothing
    // more (while another connection is answered in full).
    void cutBodies_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("close after 4") << QStringLiteral("close_after") << true;
        QTest::newRow("stall after 4") << QStringLiteral("stall_after") << false;
    }

    void cutBodies()
    {
        QFETCH(QString, field);
        QFETCH(bool, dropped);
        mService.scriptObject({{"path", "/cut"}, {"body", "0123456789"}, {field, 4}, {"times", 1}});
        QSslSocket s;
        QVERIFY(connectRaw(s));
        s.write("GET /cut HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray data = readUntil(s, [](const QByteArray &d) { return d.endsWith("\r\n\r\n0123"); });
        QVERIFY2(data.startsWith("HTTP/1.1 200 OK\r\n"), data.constData());
        QVERIFY2(data.contains("\r\nContent-Length: 10\r\n"), data.constData());
        QVERIFY2(data.endsWith("\r\n\r\n0123"), data.constData());
        if (dropped) {
            QVERIFY(QTest::qWaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, kBound));
        } else {
            QCOMPARE(get(QStringLiteral("/other")).status, 404);
            QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
            QCOMPARE(s.readAll(), QByteArray());
        }
        if (dropped) {
            // Qt's client sees the status and the part, and an error.
            mService.scriptObject({{"path", "/cut"}, {"body", "0123456789"}, {"close_after", 4}});
            Fetched f = fetch("GET", QStringLiteral("/cut"));
            QCOMPARE(f.status, 200);
            QCOMPARE(f.body, QByteArray("0123"));
            QVERIFY(f.error != QNetworkReply::NoError);
        }
    }

    // "default": the service's own answer, with the script's delay or cut-off.
    void defaultAnswerScripts()
    {
        const HttpRequest::Headers auth = bearer();
        const QByteArray whole = get(QStringLiteral("/api/user-zekutv"), auth).body;
        QVERIFY(whole.contains("Demo Dental Practice"));
        mService.scriptObject({{"path", "/api/user-zekutv"}, {"default", true}, {"close_after", 6}, {"times", 1}});
        QSslSocket s;
        QVERIFY(connectRaw(s));
        s.write("GET /api/user-zekutv HTTP/1.1\r\nHost: x\r\n" + auth[0].first + ": " + auth[0].second + "\r\n\r\n");
        QByteArray data = readUntil(s, [](const QByteArray &) { return false; });
        QVERIFY2(data.contains("Content-Length: " + QByteArray::number(whole.size()) + "\r\n"), data.constData());
        QVERIFY2(data.endsWith("\r\n\r\n" + whole.left(6)), data.constData());

        // Held back: another request for the same path is answered first.
        mService.scriptDelay("GET", QStringLiteral("/api/user-zekutv"), 6 * kBound, 1);
        QObject owner;
        bool heldDone = false;
        HttpRequest *held = HttpRequest::send(&owner, "GET", QUrl(QStringLiteral("https://%1/api/user-zekutv").arg(mService.host())), auth);
        connect(held, &HttpRequest::answered, &owner, [&] { heldDone = true; });
        QVERIFY(QTest::qWaitFor([&] { return mService.requests(QStringLiteral("/api/user-zekutv")).size() == 3; }, kBound));
        HttpRequest::Result next = get(QStringLiteral("/api/user-zekutv"), auth);
        QCOMPARE(next.status, 200);
        QCOMPARE(next.body, whole);
        QVERIFY(!heldDone);
    }

    // With a state file, the tokens a service issued outlive its restart as
    // the real service's do: a used refresh token stays used, an expired
    // access token expired. A service without the file knows none of them.
    void stateFileKeepsIssuedTokens()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("state/tokens.json")); // the folder is made too
        Tokens first, second, third, fourth;
        {
            StandinService service;
            QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
            first = passwordGrant(service);
            QVERIFY(!first.first.isEmpty() && !first.second.isEmpty());
            second = refreshGrant(service, first.second);
            QVERIFY(!second.first.isEmpty());
        }
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        {
            StandinService service;
            QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
            QCOMPARE(accountStatus(service, first.first), 200);
            QCOMPARE(accountStatus(service, second.first), 200);
            QVERIFY(refreshGrant(service, first.second).first.isEmpty()); // used before the restart
            third = refreshGrant(service, second.second);
            QVERIFY(!third.first.isEmpty());
            service.expireAccessTokens();
            QVERIFY(service.errorOutput().isEmpty());
        }
        {
            StandinService service;
            QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
            QCOMPARE(accountStatus(service, third.first), 401); // expired before the restart
            QVERIFY(refreshGrant(service, second.second).first.isEmpty());
            fourth = refreshGrant(service, third.second);
            QCOMPARE(accountStatus(service, fourth.first), 200);
        }
        {
            StandinService service;
            QVERIFY2(startWith(service, QString()), qPrintable(service.lastError()));
            QCOMPARE(accountStatus(service, fourth.first), 401);
            QVERIFY(refreshGrant(service, fourth.second).first.isEmpty());
        }
        {
            // The same file once more: the service without it left it alone.
            StandinService service;
            QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
            QCOMPARE(accountStatus(service, fourth.first), 200);
        }
        mService.applyInProcess();
    }

    // A state file that cannot be read is named; the service starts without
    // tokens and writes a whole file at its next change.
    void unreadableStateFileStartsFresh_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut off") << QByteArray(R"({"access_tokens":{"a":)");
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("wrong types") << QByteArray(R"({"access_tokens":{"a":"soon"},"refresh_tokens":[]})");
        QTest::newRow("binary") << QByteArray("\x00\xff\x00", 3);
    }

    void unreadableStateFileStartsFresh()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tokens.json"));
        QFile bad(file);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(content);
        bad.close();
        Tokens tokens;
        {
            StandinService service;
            QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
            // Said before it listens, so before start() returns.
            QVERIFY(service.errorOutput().contains(file));
            qInfo() << "said:" << service.errorOutput().trimmed();
            QVERIFY(service.errorOutput().contains(QLatin1String("cannot be read")));
            QCOMPARE(accountStatus(service, QStringLiteral("a")), 401);
            tokens = passwordGrant(service);
        }
        StandinService service;
        QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
        QCOMPARE(accountStatus(service, tokens.first), 200);
        QVERIFY(service.errorOutput().isEmpty());
        mService.applyInProcess();
    }
};

QTEST_MAIN(TestStandin)
#include "tst_standin.moc"
