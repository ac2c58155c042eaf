// The stand-in service itself: default answers, scripts, the request log,
// delays that block no one, keep-alive, cut-off bodies, the playback and
// catalogue paths.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

#include "SendAndWait.h"
#include "StandinService.h"
#include "WebTrust.h"
#include "platform/HtmlViewer.h"
#include "platform/Http.h"
#include "platform/Settings.h"

// The player page in a real web view, with every title it reports, in order.
class PageView
{
public:
    // Shows the view at 640 by 360, so the clicks the tests make at (320, 180) land in its middle;
    // the signal hookups come first so no title or load result is missed.
    PageView()
    {
        // Every title is kept, repeats included; titles() folds the repeats when read, so a page
        // that sets the same title twice still shows it once.
        QObject::connect(&mView, &QWebEngineView::titleChanged, [this](const QString &t) { mTitles.append(t); });
        // mLoaded stays 0 until a load finishes; load() waits for it to leave 0, and the sign
        // tells success from failure.
        QObject::connect(&mView, &QWebEngineView::loadFinished, [this](bool ok) { mLoaded = ok ? 1 : -1; });
        mView.resize(640, 360);
        mView.show();
    }
    // Loads the page afresh: the titles start again.
    bool load(const QUrl &url, int bound)
    {
        // Both are reset before the new load starts, so neither an old page's titles nor its
        // finished load can satisfy the wait below.
        mTitles.clear();
        mLoaded = 0;
        mView.load(url);
        // False on a timeout and also on a load that finished but failed (mLoaded of -1).
        return QTest::qWaitFor([this] { return mLoaded != 0; }, bound) && mLoaded > 0;
    }
    // What the page's script says, waited for.
    QVariant js(const QString &script, int bound)
    {
        // runJavaScript answers through a callback later, so the result is carried out in these
        // locals and the event loop is spun until done is set.
        QVariant value;
        bool done = false;
        mView.page()->runJavaScript(script, [&](const QVariant &v) {
            value = v;
            done = true;
        });
        // On a timeout an invalid QVariant comes back, which compares unequal to any expected
        // value, so jsBecomes keeps polling.
        if (!QTest::qWaitFor([&] { return done; }, bound))
            return QVariant();
        return value;
    }
    // Re-runs the script until it returns the expected value; each js() call may itself wait up to
    // bound, so the whole wait can run longer than bound.
    bool jsBecomes(const QString &script, const QVariant &expected, int bound)
    {
        return QTest::qWaitFor([&] { return js(script, bound) == expected; }, bound);
    }
    // The titles from the page's READY on, repeats folded.
    QStringList titles() const
    {
        // Titles before the first READY are dropped, and a title equal to the one just kept is
        // skipped. Example: "", READY, READY, 71, 70, 70 gives READY, 71, 70; a value that comes
        // back after another, such as 70 after 71, is kept again.
        QStringList list;
        for (const QString &t : mTitles) {
            if ((!list.isEmpty() || t == QLatin1String("READY")) && (list.isEmpty() || list.last() != t))
                list.append(t);
        }
        return list;
    }
    bool titleBecomes(const QString &title, int bound)
    {
        // Only the latest folded title counts, so an earlier match that was later replaced does
        // not satisfy the wait.
        return QTest::qWaitFor([&] { return !titles().isEmpty() && titles().last() == title; }, bound);
    }
    // Where the view takes mouse and keys.
    QWidget *input(int bound)
    {
        // The widget that takes input shows up as a focus proxy only some time after the view is
        // shown; if none appears within bound, events go to the view itself.
        if (!QTest::qWaitFor([this] { return mView.focusProxy() != nullptr; }, bound))
            return &mView;
        return mView.focusProxy();
    }

private:
    QWebEngineView mView;
    QStringList mTitles;
    // Three states: 0 while a load is pending, 1 for success, -1 for failure.
    int mLoaded = 0; // 1 loaded, -1 failed
};

// One shared service is started in initTestCase() and reset in init() before each test; tests that
// start services of their own call mService.applyInProcess() again at their end so later tests
// reach the shared one.
class TestStandin : public QObject
{
    Q_OBJECT

    StandinService mService;

    // Every wait in these tests, including ffprobe and ffmpeg runs and socket reads, uses this one
    // limit.
    static constexpr int kBound = 20000; // a bound for a loaded machine, not an expectation

    // The path may carry a query; it is appended to the service's host as given, so encoded
    // characters reach the service unchanged.
    WaitedAnswer get(const QString &path, const HttpRequest::Headers &headers = {})
    {
        return sendAndWait("GET", QUrl(QStringLiteral("https://%1%2").arg(mService.host(), path)), headers,
                           {}, kBound);
    }
    // Always sends a form body, as the token endpoint expects.
    WaitedAnswer post(const QString &path, const QByteArray &body)
    {
        return sendAndWait("POST", QUrl(QStringLiteral("https://%1%2").arg(mService.host(), path)),
                           {{"Content-Type", "application/x-www-form-urlencoded"}}, body, kBound);
    }
    // A body that is not a JSON object gives an empty object, so value() lookups on it return
    // undefined and toString() an empty string.
    static QJsonObject object(const WaitedAnswer &r) { return QJsonDocument::fromJson(r.body).object(); }

    // An answer with its headers (HttpRequest gives none).
    struct Fetched {
        // True only when an HTTP status came back; a connection that failed before any status
        // leaves it false.
        bool answered = false;
        int status = 0;
        QByteArray body;
        QList<QNetworkReply::RawHeaderPair> headers;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        // Finds the first header of that name, case ignored; a missing header gives an empty
        // array, which the tests compare with QByteArray() to check absence.
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &h : headers) {
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return h.second;
            }
            return {};
        }
    };
    // Goes through QNetworkAccessManager directly because the response headers and the partial
    // body on error are needed; the method is sent as given, so any verb works.
    Fetched fetch(const QByteArray &method, const QString &path, const HttpRequest::Headers &headers = {})
    {
        QNetworkRequest request(QUrl(QStringLiteral("https://%1%2").arg(mService.host(), path)));
        request.setSslConfiguration(Http::tlsConfiguration());
        for (const auto &h : headers)
            request.setRawHeader(h.first, h.second);
        // The reply is owned here and deleted when fetch() returns, on a timeout too.
        std::unique_ptr<QNetworkReply> reply(Http::manager()->sendCustomRequest(request, method));
        Fetched f;
        // On a timeout the result has status 0, answered false and TimeoutError.
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kBound)) {
            f.error = QNetworkReply::TimeoutError;
            return f;
        }
        // The status attribute is 0 when no HTTP status arrived, which is what answered is derived
        // from.
        f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        f.answered = f.status > 0;
        // The body is read even when the reply ended in an error, so a body cut short still shows
        // its received bytes.
        f.body = reply->readAll();
        f.headers = reply->rawHeaderPairs();
        f.error = reply->error();
        return f;
    }
    // Takes the access token (the pair's first) from the service directly rather than through
    // /oauth/token.
    HttpRequest::Headers bearer() { return {{"Authorization", "Bearer " + mService.issueTokens().first.toUtf8()}}; }
    // A valid storage token, as the service issues it.
    QString storageToken() { return QString::fromUtf8(get(QStringLiteral("/api/sas-token"), bearer()).body); }

    // What ffprobe says of a media file: its streams and format as JSON.
    static QJsonObject probe(const QByteArray &media)
    {
        // ffprobe is given a file path, so the media is written into a temporary folder removed
        // when probe() returns; a failed write, a process that does not finish in time or a
        // non-zero exit gives an empty object.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("clip")));
        if (!file.open(QIODevice::WriteOnly) || file.write(media) != media.size())
            return {};
        file.close();
        QProcess p;
        p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                            QStringLiteral("-show_format"), QStringLiteral("-of"), QStringLiteral("json"),
                                            file.fileName()});
        if (!p.waitForFinished(kBound) || p.exitCode() != 0)
            return {};
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }
    // The colour (0xrrggbb) in the middle of a video's first picture.
    static int middleColour(const QByteArray &media, int width, int height)
    {
        // ffmpeg reads the media from stdin and writes the first decoded picture as raw RGB, three
        // bytes a pixel, to stdout.
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                           QStringLiteral("pipe:0"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                                           QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                           QStringLiteral("rgb24"), QStringLiteral("pipe:1")});
        // The whole input is written and the channel closed so ffmpeg sees the end of its input.
        p.write(media);
        p.closeWriteChannel();
        if (!p.waitForFinished(kBound))
            return -1;
        const QByteArray rgb = p.readAllStandardOutput();
        // Byte offset of the middle pixel: for 320 by 180 it is (90 × 320 + 160) × 3 = 86880.
        const qsizetype at = (qsizetype(height / 2) * width + width / 2) * 3;
        // A frame of any other size gives -1, so a picture of the wrong dimensions is not read at
        // a wrong offset.
        if (rgb.size() != qsizetype(width) * height * 3)
            return -1;
        // Packs the three bytes as red, green, blue into 0xrrggbb.
        return uchar(rgb[at]) << 16 | uchar(rgb[at + 1]) << 8 | uchar(rgb[at + 2]);
    }
    // Colours as a person sees them: each channel within a few steps
    // (H.264's colour conversion rounds).
    static bool near(int a, int b)
    {
        // Each of blue, green and red is compared on its own. Example: 0x0080ff and 0x0383fa
        // differ by 3, 3 and 5, all within 6, so they count as near.
        for (int shift : {0, 8, 16}) {
            if (qAbs(((a >> shift) & 0xff) - ((b >> shift) & 0xff)) > 6)
                return false;
        }
        return true;
    }

    // A TLS connection of its own to the service, for what Qt's client hides.
    bool connectRaw(QSslSocket &s)
    {
        // The default configuration plus the service's CA file, so the raw socket checks the
        // service's certificate without Http's setup.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(mService.caFile()));
        s.setSslConfiguration(tls);
        // Connects to localhost on the service's port, not through host().
        s.connectToHostEncrypted(QStringLiteral("localhost"), quint16(mService.port()));
        // False when the TLS handshake does not finish within kBound.
        return s.waitForEncrypted(kBound);
    }
    // Reads from s until done(data) or the connection closes.
    static QByteArray readUntil(QSslSocket &s, const std::function<bool(const QByteArray &)> &done)
    {
        // Polls in short 50 ms reads so done() is checked often; it stops when done() holds, when
        // the socket leaves ConnectedState or at kBound.
        QByteArray data;
        const bool ended = QTest::qWaitFor([&] {
            s.waitForReadyRead(50);
            data += s.readAll();
            return done(data) || s.state() != QAbstractSocket::ConnectedState;
        }, kBound);
        Q_UNUSED(ended); // the caller checks what came
        // A last readAll() picks up bytes that arrived after the final poll.
        return data + s.readAll();
    }

    // The sign-in requests against a service of a test's own (trusted in
    // this process by its applyInProcess()).
    using Tokens = QPair<QString, QString>;
    // Every grant carries the same client id and secret; a refused grant has no token fields, so
    // both strings come back empty, which the tests read as a refusal.
    static Tokens grant(const StandinService &service, const QByteArray &form)
    {
        QJsonObject o = object(sendAndWait(
            "POST", QUrl(QStringLiteral("https://%1/oauth/token").arg(service.host())),
            {{"Content-Type", "application/x-www-form-urlencoded"}}, "client_id=2&client_secret=s&" + form, kBound));
        return {o.value("access_token").toString(), o.value("refresh_token").toString()};
    }
    static Tokens passwordGrant(const StandinService &service)
    {
        // The username is form-encoded: %40 is "@".
        return grant(service, "grant_type=password&username=a%40b&password=p&scope=*");
    }
    static Tokens refreshGrant(const StandinService &service, const QString &refreshToken)
    {
        return grant(service, "grant_type=refresh_token&refresh_token=" + refreshToken.toUtf8() + "&scope=*");
    }
    static int accountStatus(const StandinService &service, const QString &accessToken)
    {
        return sendAndWait("GET", QUrl(QStringLiteral("https://%1/api/user-zekutv").arg(service.host())),
                           {{"Authorization", "Bearer " + accessToken.toUtf8()}}, {}, kBound)
            .status;
    }
    // The state file has to be set before start(); applyInProcess() after it points this process's
    // requests at the new service, which is why each such test ends with
    // mService.applyInProcess().
    static bool startWith(StandinService &service, const QString &stateFile)
    {
        service.setStateFile(stateFile);
        if (!service.start())
            return false;
        service.applyInProcess();
        return true;
    }

private slots:
    // Starts the shared service for all tests; its CA is then added to the web view's store, which
    // playerPageInABrowser needs.
    void initTestCase()
    {
        QVERIFY2(mService.start(), qPrintable(mService.lastError()));
        mService.applyInProcess();
        // The web view trusts the NSS database in HOME (this test's own, see main()).
        QString error;
        QVERIFY2(WebTrust::trustCa(mService.caFile(), &error), qPrintable(error));
    }

    // Each test starts with no scripts, an empty log and an account with an empty username and
    // password, under which the sign-ins these tests send are all accepted.
    void init()
    {
        mService.resetScripts();
        mService.clearLog();
        mService.setAccount(QString(), QString(), QStringLiteral("Demo Dental Practice"));
    }

    // An unmatched path gets a JSON error body, not an empty one.
    void unknownPathIsNotFound()
    {
        WaitedAnswer r = get(QStringLiteral("/api/nothing-here"));
        QVERIFY2(r.answered, qPrintable(r.error));
        QCOMPARE(r.status, 404);
        QCOMPARE(object(r).value("error").toString(), QStringLiteral("not found"));
    }

    // "p+q" is the form encoding of "p q", the password that configuredAccountRefusesOthers sets.
    void tokensAndAccount()
    {
        WaitedAnswer t = post(QStringLiteral("/oauth/token"),
                                     "grant_type=password&client_id=2&client_secret=s&username=a%40b&password=p+q&scope=*");
        QCOMPARE(t.status, 200);
        QJsonObject tokens = object(t);
        QCOMPARE(tokens.value("token_type").toString(), QStringLiteral("Bearer"));
        QCOMPARE(tokens.value("expires_in").toInt(), 3600);
        const QByteArray access = tokens.value("access_token").toString().toUtf8();
        QVERIFY(!access.isEmpty());
        WaitedAnswer u = get(QStringLiteral("/api/user-zekutv"), {{"Authorization", "Bearer " + access}});
        QCOMPARE(u.status, 200);
        QCOMPARE(object(u).value("name").toString(), QStringLiteral("Demo Dental Practice"));

        // A refresh token works once.
        const QByteArray refresh = "grant_type=refresh_token&client_id=2&client_secret=s&refresh_token=" +
                                   tokens.value("refresh_token").toString().toUtf8() + "&scope=*";
        // The first use of the refresh token succeeds; the second use of the same form is refused
        // with an error and no access token.
        QCOMPARE(post(QStringLiteral("/oauth/token"), refresh).status, 200);
        WaitedAnswer again = post(QStringLiteral("/oauth/token"), refresh);
        QVERIFY(object(again).value("access_token").isUndefined());
        QVERIFY(!object(again).value("error").toString().isEmpty());

        // Access tokens issued before this call are refused from now on with 401 and the JSON
        // error below.
        mService.expireAccessTokens();
        u = get(QStringLiteral("/api/user-zekutv"), {{"Authorization", "Bearer " + access}});
        QCOMPARE(u.status, 401);
        QCOMPARE(object(u).value("error").toString(), QStringLiteral("Unauthenticated."));
    }

    // With a configured account only that username and password get tokens: "p" is refused as
    // invalid_grant, "p q" accepted.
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

    // Scripts are tried in the order given and each answers as many times as its count. Trace: the
    // first two GETs take the 503 script's two answers, the third falls to the any-method script
    // (empty method) for its one 200, and the fourth, with both spent, gets the service's default
    // 404.
    void scriptsAnswerTheirCountThenTheDefault()
    {
        mService.script("GET", QStringLiteral("/api/x"), 503, "<html>down</html>", 0, 2);
        mService.script("", QStringLiteral("/api/x"), 200, R"({"then":1})", 0, 1);
        QCOMPARE(get(QStringLiteral("/api/x")).status, 503);
        // A script whose path has no query also matches a request with a query.
        QCOMPARE(get(QStringLiteral("/api/x?q=1")).body, QByteArray("<html>down</html>")); // query ignored
        QCOMPARE(get(QStringLiteral("/api/x")).status, 200);
        QCOMPARE(get(QStringLiteral("/api/x")).status, 404);
        // A method that does not fit and a script path with a query.
        mService.script("POST", QStringLiteral("/api/y"), 201, "{}");
        mService.script("GET", QStringLiteral("/api/y?id=7"), 202, "{}");
        QCOMPARE(get(QStringLiteral("/api/y")).status, 404);
        QCOMPARE(get(QStringLiteral("/api/y?id=7")).status, 202);
        QCOMPARE(get(QStringLiteral("/api/y?id=8")).status, 404);
        // resetScripts() drops scripts that still had answers left.
        mService.resetScripts();
        QCOMPARE(get(QStringLiteral("/api/y?id=7")).status, 404);
    }

    void logKeepsHeaderOrderAndBody()
    {
        // The body holds a NUL and 0xff, so its length is given as 5 explicitly.
        WaitedAnswer r = sendAndWait(
            "POST", QUrl(QStringLiteral("https://%1/api/log?x=1").arg(mService.host())),
            {{"Zeta", "1"}, {"Alpha", "2"}, {"Middle", "3"}}, QByteArray("\x00\xffraw", 5), kBound);
        QVERIFY(r.answered);
        QList<StandinRequest> log = mService.requests();
        QCOMPARE(log.size(), 1); // control requests are not logged
        QCOMPARE(log[0].method, QByteArray("POST"));
        QCOMPARE(log[0].path, QStringLiteral("/api/log?x=1"));
        QCOMPARE(log[0].body, QByteArray("\x00\xffraw", 5));
        QList<QByteArray> names = log[0].headerNames();
        // Headers are logged in the order they were sent, not sorted.
        QVERIFY(names.indexOf("Zeta") < names.indexOf("Alpha"));
        QVERIFY(names.indexOf("Alpha") < names.indexOf("Middle"));
        // clearLog() empties the log completely.
        mService.clearLog();
        QVERIFY(mService.requests().isEmpty());
    }

    // A delayed answer holds up neither other connections nor the log: while
    // one is held back, other requests are answered, a delayed one among them.
    void delayBlocksNoOne()
    {
        // Held far longer than any other request here may take.
        mService.script("GET", QStringLiteral("/slow"), 200, "{}", 6 * kBound, 1);
        // A short delay: this answer must still come while /slow is held.
        mService.script("GET", QStringLiteral("/later"), 200, R"({"later":1})", 200, 1);
        // owner parents the HttpRequest, so the held request goes away with it when the test ends.
        QObject owner;
        bool slowDone = false;
        HttpRequest *slow = HttpRequest::send(&owner, "GET", QUrl(QStringLiteral("https://%1/slow").arg(mService.host())));
        connect(slow, &HttpRequest::answered, &owner, [&] { slowDone = true; });
        // Waits until the service has logged /slow, so the later requests are sent while it is
        // known to be held; the log records a request on arrival, before its answer.
        QVERIFY(QTest::qWaitFor([&] { return mService.requests(QStringLiteral("/slow")).size() == 1; }, kBound));
        WaitedAnswer fast = get(QStringLiteral("/fast"));
        QVERIFY2(fast.answered, qPrintable(fast.error));
        QCOMPARE(fast.status, 404);
        WaitedAnswer later = get(QStringLiteral("/later"));
        QVERIFY2(later.answered, qPrintable(later.error));
        QCOMPARE(later.body, QByteArray(R"({"later":1})"));
        // /slow is still unanswered after both other answers came back.
        QVERIFY(!slowDone);
    }

    void closeScriptDropsTheConnection()
    {
        // Unlimited: the client sends a request again once when a reused
        // connection closes under it.
        mService.scriptClose("GET", QStringLiteral("/drop"));
        // The client sees no status, only an error.
        WaitedAnswer r = get(QStringLiteral("/drop"));
        QVERIFY(!r.answered);
        QVERIFY(!r.error.isEmpty());
        mService.resetScripts();
        // Once the script is reset the path gets the default answer again.
        QCOMPARE(get(QStringLiteral("/drop")).status, 404);
    }

    // Two requests on one connection, and a bad request answered and closed.
    void keepAliveAndBadRequests()
    {
        QSslSocket s;
        QVERIFY(connectRaw(s));
        // Both requests go in one write on one connection; both are expected to come back as 404.
        s.write("GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray data;
        QVERIFY(QTest::qWaitFor([&] {
            s.waitForReadyRead(50);
            data += s.readAll();
            return data.count("HTTP/1.1 404") == 2;
        }, kBound));
        // The connection stays open after two answers.
        QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
        // A request line that is not HTTP is answered with 400 and the connection closed.
        s.write("NONSENSE\r\n\r\n");
        data.clear();
        QVERIFY(QTest::qWaitFor([&] {
            s.waitForReadyRead(50);
            data += s.readAll();
            return s.state() != QAbstractSocket::ConnectedState;
        }, kBound));
        QVERIFY(data.startsWith("HTTP/1.1 400"));
        // Only the two valid requests are logged; the malformed one is not.
        QCOMPARE(mService.requests().size(), 2);
    }

    // A body cut short: the headers give the whole length, then the first
    // bytes come and the connection is dropped, or stays open with nothing
    // more (while another connection is answered in full).
    void cutBodies_data()
    {
        // field is the script key for the cut: close_after drops the connection, stall_after
        // leaves it open.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("close after 4") << QStringLiteral("close_after") << true;
        QTest::newRow("stall after 4") << QStringLiteral("stall_after") << false;
    }

    void cutBodies()
    {
        QFETCH(QString, field);
        QFETCH(bool, dropped);
        // The cut comes after 4 of the 10 body bytes; times 1 spends the script on this one
        // request.
        mService.scriptObject({{"path", "/cut"}, {"body", "0123456789"}, {field, 4}, {"times", 1}});
        QSslSocket s;
        QVERIFY(connectRaw(s));
        s.write("GET /cut HTTP/1.1\r\nHost: x\r\n\r\n");
        // The headers end, then exactly the first four body bytes, and no more.
        QByteArray data = readUntil(s, [](const QByteArray &d) { return d.endsWith("\r\n\r\n0123"); });
        QVERIFY2(data.startsWith("HTTP/1.1 200 OK\r\n"), data.constData());
        // Content-Length states all 10 bytes, though only 4 are sent.
        QVERIFY2(data.contains("\r\nContent-Length: 10\r\n"), data.constData());
        QVERIFY2(data.endsWith("\r\n\r\n0123"), data.constData());
        if (dropped) {
            QVERIFY(QTest::qWaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, kBound));
        } else {
            // While the first connection stalls, a request on another connection is answered in
            // full, and the stalled socket stays open with nothing more to read.
            QCOMPARE(get(QStringLiteral("/other")).status, 404);
            QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
            QCOMPARE(s.readAll(), QByteArray());
        }
        if (dropped) {
            // Qt's client sees the status and the part, and an error.
            mService.scriptObject({{"path", "/cut"}, {"body", "0123456789"}, {"close_after", 4}});
            Fetched f = fetch("GET", QStringLiteral("/cut"));
            QCOMPARE(f.status, 200);
            // Qt's client keeps the four bytes that came and reports an error for the rest.
            QCOMPARE(f.body, QByteArray("0123"));
            QVERIFY(f.error != QNetworkReply::NoError);
        }
    }

    // "default": the service's own answer, with the script's delay or cut-off.
    void defaultAnswerScripts()
    {
        // The full default answer is fetched first, to compare against the cut one.
        const HttpRequest::Headers auth = bearer();
        const QByteArray whole = get(QStringLiteral("/api/user-zekutv"), auth).body;
        QVERIFY(whole.contains("Demo Dental Practice"));
        // default uses the service's own answer instead of a scripted body; close_after still cuts
        // it after 6 bytes.
        mService.scriptObject({{"path", "/api/user-zekutv"}, {"default", true}, {"close_after", 6}, {"times", 1}});
        QSslSocket s;
        QVERIFY(connectRaw(s));
        s.write("GET /api/user-zekutv HTTP/1.1\r\nHost: x\r\n" + auth[0].first + ": " + auth[0].second + "\r\n\r\n");
        // The predicate never holds, so reading goes on until the service closes the connection.
        QByteArray data = readUntil(s, [](const QByteArray &) { return false; });
        // Content-Length is the full answer's length, while only its first six bytes follow the
        // headers.
        QVERIFY2(data.contains("Content-Length: " + QByteArray::number(whole.size()) + "\r\n"), data.constData());
        QVERIFY2(data.endsWith("\r\n\r\n" + whole.left(6)), data.constData());

        // Held back: another request for the same path is answered first.
        mService.scriptDelay("GET", QStringLiteral("/api/user-zekutv"), 6 * kBound, 1);
        QObject owner;
        bool heldDone = false;
        HttpRequest *held = HttpRequest::send(&owner, "GET", QUrl(QStringLiteral("https://%1/api/user-zekutv").arg(mService.host())), auth);
        connect(held, &HttpRequest::answered, &owner, [&] { heldDone = true; });
        // Three logged requests for this path: the full fetch, the raw-socket one and the held
        // one.
        QVERIFY(QTest::qWaitFor([&] { return mService.requests(QStringLiteral("/api/user-zekutv")).size() == 3; }, kBound));
        WaitedAnswer next = get(QStringLiteral("/api/user-zekutv"), auth);
        QCOMPARE(next.status, 200);
        QCOMPARE(next.body, whole);
        // The held request is still waiting after the later one got the full answer.
        QVERIFY(!heldDone);
    }

    // A storage token for a signed-in caller only; every one is new.
    void storageTokenNeedsASignIn()
    {
        // No Authorization header and an unknown bearer token are both refused.
        QCOMPARE(get(QStringLiteral("/api/sas-token")).status, 401);
        QCOMPARE(get(QStringLiteral("/api/sas-token"), {{"Authorization", "Bearer nonsense"}}).status, 401);
        // Each call signs in with a fresh bearer token and asks for a storage token.
        const QString first = storageToken(), second = storageToken();
        // The token is a whole query string, starting with "?", so it is appended to a path as is.
        static const QRegularExpression form(QStringLiteral("^\\?sv=1&se=[0-9]+&sig=[0-9a-f]{32}$"));
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
        QVERIFY(form.match(second).hasMatch());
        // Two tokens asked for in a row are not equal.
        QVERIFY(first != second);
    }

    // The asset host's videos: H.264 and AAC in MP4, the picture's size by
    // the quality, the colour and length by the slug; the request logged as
    // sent (an encoded "/" stays in the slug).
    void assetVideoPlays_data()
    {
        // In these rows the quality segment sets the picture size (1080p gives 320 by 180, 2160p
        // gives 640 by 360), the end of the slug sets the colour by name or hex, and a "-3s"
        // ending sets a 3-second length.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("colour");
        QTest::addColumn<double>("seconds");
        QTest::newRow("education 1080p") << QStringLiteral("/zekutv/education/1080p/brushing-basics-red.mp4") << 320 << 180 << 0xff0000 << 2.0;
        QTest::newRow("marketing 2160p") << QStringLiteral("/zekutv/marketing/2160p/veneers-white.mp4") << 640 << 360 << 0xffffff << 2.0;
        QTest::newRow("hex colour, 3 s") << QStringLiteral("/zekutv/education/1080p/intro-0080ff-3s.mp4") << 320 << 180 << 0x0080ff << 3.0;
        // The slug holds encoded "/", "?" and "#" and still counts as one slug.
        QTest::newRow("encoded slug") << QStringLiteral("/zekutv/marketing/1080p/a%2Fb%3Fc%23d-green.mp4") << 320 << 180 << 0x00ff00 << 2.0;
    }

    void assetVideoPlays()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, colour);
        QFETCH(double, seconds);
        // A new storage token for each row; its query follows the path.
        const QString token = storageToken();
        Fetched f = fetch("GET", path + token);
        QCOMPARE(f.status, 200);
        QCOMPARE(f.header("Content-Type"), QByteArray("video/mp4"));
        // The header is "#" and six hex digits: 0x0080ff prints as "80ff" and is padded to
        // "#0080ff".
        QCOMPARE(f.header("X-Standin-Colour"), QByteArray("#") + QByteArray::number(colour, 16).rightJustified(6, '0'));
        const QJsonObject probed = probe(f.body);
        const QJsonArray streams = probed.value("streams").toArray();
        // Two streams: video first, then audio.
        QCOMPARE(streams.size(), 2);
        QCOMPARE(streams[0]["codec_name"].toString(), QStringLiteral("h264"));
        QCOMPARE(streams[0]["width"].toInt(), width);
        QCOMPARE(streams[0]["height"].toInt(), height);
        QCOMPARE(streams[1]["codec_name"].toString(), QStringLiteral("aac"));
        // ffprobe gives the duration as a string; it must be within 0.1 s of the expected length.
        QVERIFY(qAbs(probed["format"]["duration"].toString().toDouble() - seconds) < 0.1);
        const int seen = middleColour(f.body, width, height);
        // On failure the seen colour is printed in hex.
        QVERIFY2(near(seen, colour), qPrintable(QString::number(seen, 16)));
        // The logged path is the one sent, with its encoded characters and the token's query.
        QCOMPARE(mService.requests().last().path, path + token);
        // Made once, then served again from the file.
        QCOMPARE(fetch("GET", path + token).body, f.body);
    }

    // Every slug a colour of its own: one that names none gets one from its name.
    void assetSlugsWithoutAColourDiffer()
    {
        const QString token = storageToken();
        QSet<QByteArray> colours;
        // "abc" and "abd" differ by one letter and must still get different colours.
        for (const char *slug : {"abc", "abd", "new-patient"}) {
            Fetched f = fetch("GET", QStringLiteral("/zekutv/education/1080p/%1.mp4").arg(QLatin1String(slug)) + token);
            QCOMPARE(f.status, 200);
            const int shown = middleColour(f.body, 320, 180);
            // mid(1) drops the "#"; the rest is read as hex and compared with the colour in the
            // picture.
            QVERIFY2(near(shown, f.header("X-Standin-Colour").mid(1).toInt(nullptr, 16)), slug);
            colours.insert(f.header("X-Standin-Colour"));
        }
        // Three slugs, three different colour headers.
        QCOMPARE(colours.size(), 3);
    }

    void assetVideoRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("status");
        // Without a valid storage token the answer is 403, whatever the path.
        QTest::newRow("no token") << QStringLiteral("/zekutv/education/1080p/red.mp4") << false << 403;
        // A well-formed token the service never issued is refused like none at all.
        QTest::newRow("unknown token") << QStringLiteral("/zekutv/education/1080p/red.mp4?sv=1&se=9999999999&sig=0123456789abcdef0123456789abcdef") << false << 403;
        QTest::newRow("empty token") << QStringLiteral("/zekutv/education/1080p/red.mp4?") << false << 403;
        // With a valid token, a folder, quality, extension or slug the service does not serve
        // gives 404.
        QTest::newRow("other folder") << QStringLiteral("/zekutv/greeting/1080p/red.mp4") << true << 404;
        QTest::newRow("other quality") << QStringLiteral("/zekutv/education/720p/red.mp4") << true << 404;
        QTest::newRow("not mp4") << QStringLiteral("/zekutv/education/1080p/red.webm") << true << 404;
        QTest::newRow("no slug") << QStringLiteral("/zekutv/education/1080p/.mp4") << true << 404;
        QTest::newRow("slug with a slash") << QStringLiteral("/zekutv/education/1080p/a/red.mp4") << true << 404;
    }

    void assetVideoRefusals()
    {
        QFETCH(QString, path);
        QFETCH(bool, withToken);
        QFETCH(int, status);
        // The storage token is appended only for rows that ask for it.
        Fetched f = fetch("GET", withToken ? path + storageToken() : path);
        QCOMPARE(f.status, status);
        // Refusals come as plain text or JSON, never as video.
        QVERIFY(f.header("Content-Type").startsWith("text/plain") || f.header("Content-Type") == "application/json");
    }

    // Byte ranges, as media players ask for them when they seek.
    void assetVideoRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        // length -1 means to the end of the file, as QByteArray::mid() takes it.
        QTest::addColumn<int>("first"); // -1: from the end
        QTest::addColumn<int>("length");
        QTest::newRow("none") << QByteArray() << 200 << 0 << -1;
        QTest::newRow("first 100") << QByteArray("bytes=0-99") << 206 << 0 << 100;
        QTest::newRow("middle") << QByteArray("bytes=100-199") << 206 << 100 << 100;
        QTest::newRow("from 1000") << QByteArray("bytes=1000-") << 206 << 1000 << -1;
        // first -10 counts from the end: in a file of N bytes the expected part starts at N - 10.
        QTest::newRow("last 10") << QByteArray("bytes=-10") << 206 << -10 << 10;
        // A start past the end gets 416 and an empty body.
        QTest::newRow("past the end") << QByteArray("bytes=99999999-") << 416 << 0 << 0;
        // More than one range gets the whole file with 200.
        QTest::newRow("two ranges: the whole") << QByteArray("bytes=0-1,5-6") << 200 << 0 << -1;
    }

    void assetVideoRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(int, first);
        QFETCH(int, length);
        const QString path = QStringLiteral("/zekutv/education/1080p/flossing-blue.mp4") + storageToken();
        const QByteArray whole = fetch("GET", path).body;
        // Larger than 2000 bytes, so every range in the rows starts inside the file.
        QVERIFY(whole.size() > 2000);
        Fetched f = range.isEmpty() ? fetch("GET", path) : fetch("GET", path, {{"Range", range}});
        QCOMPARE(f.status, status);
        // On 416 there is no Accept-Ranges header; header() gives an empty array for a missing
        // one.
        QCOMPARE(f.header("Accept-Ranges"), status == 416 ? QByteArray() : QByteArray("bytes"));
        // Example for "last 10" with a 5000-byte file: from is 4990 and the expected body is bytes
        // 4990 to 4999.
        const qsizetype from = first < 0 ? whole.size() + first : first;
        const QByteArray expected = status == 416 ? QByteArray() : whole.mid(from, length);
        QCOMPARE(f.body, expected);
        // For "middle" this is "bytes 100-199/" followed by the whole size.
        if (status == 206)
            QCOMPARE(f.header("Content-Range"), "bytes " + QByteArray::number(from) + '-' +
                                                    QByteArray::number(from + expected.size() - 1) + '/' +
                                                    QByteArray::number(whole.size()));
        // On 416 the range part is "*", followed by the whole size.
        if (status == 416)
            QCOMPARE(f.header("Content-Range"), "bytes */" + QByteArray::number(whole.size()));
        // HEAD: the length GET would get, no body, and the next answer whole.
        QSslSocket s;
        QVERIFY(connectRaw(s));
        // HEAD and then a GET on the same connection, so any body sent after HEAD would sit
        // between the two answers.
        s.write("HEAD " + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\n\r\nGET /after HTTP/1.1\r\nHost: x\r\n\r\n");
        // Reads until the 404's JSON body, which ends the second answer.
        const QByteArray data = readUntil(s, [](const QByteArray &d) { return d.endsWith("{\"error\":\"not found\"}"); });
        QVERIFY2(data.startsWith("HTTP/1.1 200 OK\r\n"), data.constData());
        // HEAD states the same length a GET gets.
        QVERIFY(data.contains("Content-Length: " + QByteArray::number(whole.size()) + "\r\n"));
        // The 404 status line follows HEAD's blank line at once: no body bytes came between.
        QVERIFY2(data.contains("\r\n\r\nHTTP/1.1 404 Not Found\r\n"), data.constData());
    }

    // The player page: its title starts at READY, its media comes from this
    // service, a volume control only with controls=1.
    void playerPageServed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("controls");
        // The path needs an id and a whole-number volume, and nothing after them; controls=1 asks
        // for the volume control.
        QTest::newRow("backdrop") << QStringLiteral("/youtube/abc/70") << 200 << false;
        QTest::newRow("preview") << QStringLiteral("/youtube/abc/70?controls=1") << 200 << true;
        QTest::newRow("volume 0") << QStringLiteral("/youtube/abc/0") << 200 << false;
        QTest::newRow("no volume") << QStringLiteral("/youtube/abc") << 404 << false;
        QTest::newRow("volume not a number") << QStringLiteral("/youtube/abc/loud") << 404 << false;
        QTest::newRow("more segments") << QStringLiteral("/youtube/abc/70/x") << 404 << false;
    }

    void playerPageServed()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, controls);
        Fetched page = fetch("GET", path);
        QCOMPARE(page.status, status);
        // Refused paths are checked by status only.
        if (status != 200)
            return;
        QCOMPARE(page.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
        QVERIFY(page.body.contains("<title>READY</title>"));
        QCOMPARE(page.body.contains("<input id=\"volume\" type=\"range\""), controls);
        // The page names its clip by a path under /media/ with six hex digits; the clip is fetched
        // from that path.
        static const QRegularExpression media(QStringLiteral("src=\"(/media/[0-9a-f]{6}\\.webm)\""));
        const QRegularExpressionMatch m = media.match(QString::fromUtf8(page.body));
        QVERIFY(m.hasMatch());
        // The clip is fetched without any storage token.
        Fetched clip = fetch("GET", m.captured(1));
        QCOMPARE(clip.status, 200);
        QCOMPARE(clip.header("Content-Type"), QByteArray("video/webm"));
        const QJsonArray streams = probe(clip.body).value("streams").toArray();
        QCOMPARE(streams.size(), 2);
        // A VP8 picture stream first, an audio stream second.
        QCOMPARE(streams[0]["codec_name"].toString(), QStringLiteral("vp8"));
        QCOMPARE(streams[1]["codec_type"].toString(), QStringLiteral("audio"));
    }

    // The page in a real browser. It refuses to play before a click (the
    // browser wants a gesture for sound); then its titles go READY, PLAYING
    // and, for "end1", ENDED; its volume control, moved by keys, sets the
    // title to its number. "never" stays at READY after the click.
    void playerPageInABrowser()
    {
        // Without the web view's trust setup the browser part cannot run, so the test is skipped.
        if (WebTrust::unavailable())
            QSKIP(WebTrust::unavailableReason());
        PageView page;
        const QString base = QStringLiteral("https://%1/youtube/").arg(mService.host());
        // The "never" id gives a page that stays paused even after a click.
        QVERIFY(page.load(QUrl(base + QStringLiteral("never/70")), kBound));
        // The page reports its state in window.standinState; the test waits for it rather than for
        // a fixed time.
        QVERIFY(page.jsBecomes(QStringLiteral("window.standinState"), QStringLiteral("never plays"), kBound));
        // A click in the middle of the 640 by 360 view, the gesture the page waits for.
        QTest::mouseClick(page.input(kBound), Qt::LeftButton, {}, QPoint(320, 180));
        // window.standinClicks counts clicks seen by the page; once it reads 1 the click has been
        // handled.
        QVERIFY(page.jsBecomes(QStringLiteral("window.standinClicks"), 1, kBound));
        QCOMPARE(page.js(QStringLiteral("document.getElementById('video').paused"), kBound), QVariant(true));
        // Only READY: the click set no other title.
        QCOMPARE(page.titles(), QStringList{"READY"});

        QVERIFY(page.load(QUrl(base + QStringLiteral("red-end1/70?controls=1")), kBound));
        QVERIFY(page.jsBecomes(QStringLiteral("window.standinState"), QStringLiteral("waiting for a gesture"), kBound));
        QCOMPARE(page.js(QStringLiteral("document.getElementById('video').paused"), kBound), QVariant(true));
        // The volume from the path shows as the control's value, a string.
        QCOMPARE(page.js(QStringLiteral("document.getElementById('volume').value"), kBound), QVariant("70"));
        // The control is focused by script so the key clicks below reach it.
        page.js(QStringLiteral("document.getElementById('volume').focus()"), kBound);
        QTest::keyClick(page.input(kBound), Qt::Key_Right);
        // One step right from 70 sets the title to 71.
        QVERIFY(page.titleBecomes(QStringLiteral("71"), kBound));
        QTest::keyClick(page.input(kBound), Qt::Key_Left);
        QTest::keyClick(page.input(kBound), Qt::Key_Left);
        // Two steps left go through 70 to 69, so all three values show in the titles.
        QVERIFY(page.titleBecomes(QStringLiteral("69"), kBound));
        QCOMPARE(page.titles(), (QStringList{"READY", "71", "70", "69"}));
        // This click starts playback; the titles then run to PLAYING and ENDED.
        QTest::mouseClick(page.input(kBound), Qt::LeftButton, {}, QPoint(320, 120));
        QVERIFY2(page.titleBecomes(QStringLiteral("ENDED"), kBound), qPrintable(page.titles().join(QLatin1Char(' '))));
        QCOMPARE(page.titles(), (QStringList{"READY", "71", "70", "69", "PLAYING", "ENDED"}));
        // The focus and keys counted no click; only this one.
        QCOMPARE(page.js(QStringLiteral("window.standinClicks"), kBound), QVariant(1));
        // The clip this page played was asked of the service and logged.
        QVERIFY(!mService.requests(QStringLiteral("/media/ff0000.webm")).isEmpty());
    }

    // The catalogues: arrays of objects for a signed-in caller, an "amp;"
    // among the names, every slug its own.
    void catalogues_data()
    {
        QTest::addColumn<QString>("path");
        // Categories have numeric ids, videos string slugs.
        QTest::addColumn<QString>("key"); // "slug" for videos, "id" for categories
        QTest::addColumn<bool>("amp");
        QTest::newRow("education") << QStringLiteral("/api/list-edu") << QStringLiteral("slug") << true;
        QTest::newRow("greeting") << QStringLiteral("/api/list-greeting") << QStringLiteral("slug") << true;
        QTest::newRow("marketing categories") << QStringLiteral("/api/list-marketing") << QStringLiteral("id") << true;
        QTest::newRow("marketing latest") << QStringLiteral("/api/list-marketing/latest") << QStringLiteral("slug") << false;
        QTest::newRow("marketing 12") << QStringLiteral("/api/list-marketing/12") << QStringLiteral("slug") << false;
    }

    void catalogues()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(bool, amp);
        // Every catalogue refuses a caller without a bearer token.
        WaitedAnswer refused = get(path);
        QCOMPARE(refused.status, 401);
        QCOMPARE(object(refused).value("error").toString(), QStringLiteral("Unauthenticated."));
        Fetched f = fetch("GET", path, bearer());
        QCOMPARE(f.status, 200);
        QCOMPARE(f.header("Content-Type"), QByteArray("application/json"));
        const QJsonDocument doc = QJsonDocument::fromJson(f.body);
        QVERIFY(doc.isArray());
        // At least two entries, so the uniqueness check below compares more than one key.
        QVERIFY(doc.array().size() >= 2);
        QSet<QString> keys;
        bool sawAmp = false;
        for (const QJsonValue &v : doc.array()) {
            QVERIFY(v.isObject());
            QVERIFY(v["name"].isString() && !v["name"].toString().isEmpty());
            // An id must be a JSON number, a slug a JSON string.
            QVERIFY(key == QLatin1String("id") ? v[key].isDouble() : v[key].isString());
            // Numbers and strings are both turned into text for the set: an id of 12 becomes "12".
            keys.insert(v[key].toVariant().toString());
            sawAmp = sawAmp || v["name"].toString().contains(QLatin1String("&amp;"));
        }
        // As many distinct keys as entries: no key repeats.
        QCOMPARE(keys.size(), doc.array().size());
        // Must match exactly: lists marked false must hold no "&amp;" at all.
        QCOMPARE(sawAmp, amp);
    }

    // Each category the service lists has its videos; others are not found.
    void marketingCategoryVideos()
    {
        const HttpRequest::Headers auth = bearer();
        // The category list is read first; each id it gives must lead to a non-empty video list.
        const QJsonArray categories = QJsonDocument::fromJson(get(QStringLiteral("/api/list-marketing"), auth).body).array();
        QVERIFY(!categories.isEmpty());
        for (const QJsonValue &c : categories) {
            // The category id goes into the path as a number.
            const QString path = QStringLiteral("/api/list-marketing/%1").arg(c["id"].toInt());
            WaitedAnswer r = get(path, auth);
            QCOMPARE(r.status, 200);
            const QJsonArray videos = QJsonDocument::fromJson(r.body).array();
            QVERIFY2(!videos.isEmpty(), qPrintable(path));
            QVERIFY(videos[0]["slug"].isString() && videos[0]["name"].isString());
        }
        // An unknown id, an empty id, an extra segment and a non-number are all not found.
        for (const char *path : {"/api/list-marketing/99", "/api/list-marketing/", "/api/list-marketing/12/x", "/api/list-marketing/abc"})
            QCOMPARE(get(QString::fromLatin1(path), auth).status, 404);
        // Without a token even an unknown category gets 401: sign-in is checked before the id.
        QCOMPARE(get(QStringLiteral("/api/list-marketing/99")).status, 401);
    }

    // The version record asks for no sign-in.
    void versionRecord()
    {
        // Fetched without any Authorization header.
        WaitedAnswer r = get(QStringLiteral("/api/ztvversion"));
        QCOMPARE(r.status, 200);
        const QJsonObject v = object(r);
        for (const char *key : {"major", "minor", "bug", "build"})
            QVERIFY2(v[QLatin1String(key)].isDouble() && v[QLatin1String(key)].toDouble() == v[QLatin1String(key)].toInt(), key);
        QVERIFY(v["url"].toString().startsWith(QStringLiteral("https://")));
        // Exactly the four numbers and the url, nothing more.
        QCOMPARE(v.size(), 5);
    }

    // Every path of the service can be scripted (status, body, delay) and is
    // logged; the script spent, its own answer returns.
    void servicePathsAreScriptable_data()
    {
        QTest::addColumn<QString>("path");
        // ownStatus is the service's own answer once the script is spent; the video row carries a
        // bad signature, so its own answer is 403.
        QTest::addColumn<int>("ownStatus");
        QTest::newRow("sas-token") << QStringLiteral("/api/sas-token") << 200;
        QTest::newRow("video") << QStringLiteral("/zekutv/education/1080p/red.mp4?sv=1&sig=x") << 403;
        QTest::newRow("player page") << QStringLiteral("/youtube/abc/70") << 200;
        QTest::newRow("version") << QStringLiteral("/api/ztvversion") << 200;
        QTest::newRow("education") << QStringLiteral("/api/list-edu") << 200;
        QTest::newRow("greeting") << QStringLiteral("/api/list-greeting") << 200;
        QTest::newRow("marketing") << QStringLiteral("/api/list-marketing") << 200;
        QTest::newRow("marketing latest") << QStringLiteral("/api/list-marketing/latest") << 200;
        QTest::newRow("marketing 7") << QStringLiteral("/api/list-marketing/7") << 200;
        QTest::newRow("oembed") << QStringLiteral("/oembed?url=www.youtube.com/watch%3Fv%3Dabc&format=json") << 200;
    }

    void servicePathsAreScriptable()
    {
        QFETCH(QString, path);
        QFETCH(int, ownStatus);
        const HttpRequest::Headers auth = bearer();
        // The script answers once after a 300 ms delay.
        mService.script("GET", path, 503, "<html>scripted</html>", 300, 1);
        WaitedAnswer scripted = get(path, auth);
        QCOMPARE(scripted.status, 503);
        QCOMPARE(scripted.body, QByteArray("<html>scripted</html>"));
        // The second request gets the service's own answer.
        QCOMPARE(get(path, auth).status, ownStatus);
        // The log is asked for by the path without its query; the entries still carry the full
        // path, as checked next.
        const QList<StandinRequest> log = mService.requests(path.section(QLatin1Char('?'), 0, 0));
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].path, path);
        // The bearer token is logged as sent.
        QCOMPARE(log[0].header("Authorization"), auth[0].second);
    }

    // oEmbed: the title of a known video, whatever host the watch address
    // names; 404 for others; the query logged as sent.
    void oembed_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::newRow("known") << QStringLiteral("url=www.youtube.com/watch%3Fv%3Dabc&format=json") << 200 << QStringLiteral("A Visit to the Dentist");
        // The watch address may name any host; only the video id after v= decides.
        QTest::newRow("other host") << QStringLiteral("url=localhost:9/watch%3Fv%3DXy_12-ab3Cd&format=json") << 200 << QStringLiteral("Brushing and Flossing, Step by Step");
        // Parameters after the id, such as t=10, do not change the answer.
        QTest::newRow("more parameters") << QStringLiteral("url=www.youtube.com/watch%3Fv%3Dabc%26t%3D10&format=json") << 200 << QStringLiteral("A Visit to the Dentist");
        QTest::newRow("unknown") << QStringLiteral("url=www.youtube.com/watch%3Fv%3Dzzz&format=json") << 404 << QString();
        QTest::newRow("empty id") << QStringLiteral("url=www.youtube.com/watch%3Fv%3D&format=json") << 404 << QString();
        // An id holding an encoded "&" and space matches no known video.
        QTest::newRow("encoded & and space") << QStringLiteral("url=www.youtube.com/watch%3Fv%3Dab%26c%20d&format=json") << 404 << QString();
        // A request without url gets 400.
        QTest::newRow("no url") << QStringLiteral("format=json") << 400 << QString();
    }

    void oembed()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QString, title);
        // Requests built from the VideoHost setting after this call still reach this service,
        // whose log is checked below.
        mService.applyVideoHostInProcess();
        const QUrl url(QStringLiteral("https://%1/oembed?%2").arg(Settings::value(Settings::VideoHost), query));
        WaitedAnswer r = sendAndWait("GET", url, {{"Accept", "application/json"}}, {}, kBound);
        QCOMPARE(r.status, status);
        if (status == 200)
            QCOMPARE(object(r).value("title").toString(), title);
        // The logged path keeps the query exactly as sent, encodings included.
        QCOMPARE(mService.requests().last().path, QStringLiteral("/oembed?") + query);
    }

    // With a state file, the tokens a service issued outlive its restart as
    // the real service's do: a used refresh token stays used, an expired
    // access token expired. A service without the file knows none of them.
    void stateFileKeepsIssuedTokens()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("state/tokens.json")); // the folder is made too
        // Tokens from each run, used by the next runs.
        Tokens first, second, third, fourth;
        {
            StandinService service;
            QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
            first = passwordGrant(service);
            QVERIFY(!first.first.isEmpty() && !first.second.isEmpty());
            // Refreshing with first's refresh token spends it.
            second = refreshGrant(service, first.second);
            QVERIFY(!second.first.isEmpty());
        }
        QVERIFY(QFileInfo(file).isFile());
        // Neither group nor others may read the state file.
        QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        {
            StandinService service;
            QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
            // Access tokens from before the restart are still accepted.
            QCOMPARE(accountStatus(service, first.first), 200);
            QCOMPARE(accountStatus(service, second.first), 200);
            QVERIFY(refreshGrant(service, first.second).first.isEmpty()); // used before the restart
            // second's refresh token was never used, so it still works.
            third = refreshGrant(service, second.second);
            QVERIFY(!third.first.isEmpty());
            // Access tokens are expired before this service stops; an empty errorOutput() means no
            // complaint about the state file was printed.
            service.expireAccessTokens();
            QVERIFY(service.errorOutput().isEmpty());
        }
        {
            StandinService service;
            QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
            QCOMPARE(accountStatus(service, third.first), 401); // expired before the restart
            // second's refresh token was spent in the run before.
            QVERIFY(refreshGrant(service, second.second).first.isEmpty());
            fourth = refreshGrant(service, third.second);
            QCOMPARE(accountStatus(service, fourth.first), 200);
        }
        {
            StandinService service;
            // An empty path: this service keeps no state file and knows no earlier token.
            QVERIFY2(startWith(service, QString()), qPrintable(service.lastError()));
            QCOMPARE(accountStatus(service, fourth.first), 401);
            // fourth's refresh token is unknown here, so it is refused, and it is not spent in the
            // file.
            QVERIFY(refreshGrant(service, fourth.second).first.isEmpty());
        }
        {
            // The same file once more: the service without it left it alone.
            StandinService service;
            QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
            // fourth's access token is still valid, so the run without a file did not touch it.
            QCOMPARE(accountStatus(service, fourth.first), 200);
        }
        // startWith() pointed this process at the test's own services; this points it back at the
        // shared one.
        mService.applyInProcess();
    }

    // A state file that cannot be read is named; the service starts without
    // tokens and writes a whole file at its next change.
    void unreadableStateFileStartsFresh_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Each row is content the service has to refuse as a state file: cut-off JSON, an array,
        // wrong value types, raw bytes.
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
        // The bad content is written before the service starts, so it meets it at start().
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(content);
        bad.close();
        Tokens tokens;
        {
            StandinService service;
            QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
            // Said before it listens, so before start() returns.
            QVERIFY(service.errorOutput().contains(file));
            // The message is printed to the test output for reading.
            qInfo() << "said:" << service.errorOutput().trimmed();
            QVERIFY(service.errorOutput().contains(QLatin1String("cannot be read")));
            // A token that appears in the bad content is not accepted.
            QCOMPARE(accountStatus(service, QStringLiteral("a")), 401);
            // This grant is a change, so the service writes the file anew, whole.
            tokens = passwordGrant(service);
        }
        StandinService service;
        QVERIFY2(startWith(service, file), qPrintable(service.lastError()));
        // The token from before is accepted: the rewritten file was read back.
        QCOMPARE(accountStatus(service, tokens.first), 200);
        // No complaint this time, so the file was readable.
        QVERIFY(service.errorOutput().isEmpty());
        // Points this process back at the shared service.
        mService.applyInProcess();
    }
};

int main(int argc, char *argv[])
{
    // The web view keeps its trust store (NSS) in HOME: a home of this test's own.
    WebTrust::usePrivateHome();
    // Qt requires this attribute before the application object exists, which the web view needs.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HtmlViewer::prepareProcess();
    // A QApplication, not a core one, because the tests show a web view widget.
    QApplication app(argc, argv);
    TestStandin test;
    // Records the source folder so the test can find files next to its source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_standin.moc"
