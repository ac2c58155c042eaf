// The program's HTTPS client against the stand-in service: validation is on,
// and the test CA is trusted only when KESTROVATV_EXTRA_CA_FILE names it.
#include <QElapsedTimer>
#include <QtTest>

#include "StandinService.h"
#include "platform/Http.h"

// Runs the HTTP client's blocking and asynchronous request paths against a local HTTPS service
// that is started once for the whole case. Each test first sets or clears the extra-CA environment
// variable and then calls Http::resetForTests, so the next request is built under that setting and
// not under one left over from an earlier test. The order of the tests matters: the
// certificate-failure test runs first, before any connection to the service can be reused. Tests
// that script a delayed route reset the scripts at the end, so later tests get the service's
// default answers.
class TestHttp : public QObject
{
    Q_OBJECT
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
        HttpRequest::Result r = HttpRequest::sendAndWait(
            "GET", QUrl(QStringLiteral("https://%1/api/user-zekutv").arg(mService.host())), {}, {}, 10000);
        QVERIFY(!r.answered);
        // The text is matched loosely, on either word and in any case, because only the cause of
        // the failure is checked, not its exact wording.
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
        // The variable names the service's CA file. Both rows must pass, so the certificate has to
        // validate for the host name and for the bare address.
        qputenv("KESTROVATV_EXTRA_CA_FILE", QFile::encodeName(mService.caFile()));
        Http::resetForTests();
        // The log is cleared here so that the size check below counts only this request.
        mService.clearLog();
        HttpRequest::Result r = HttpRequest::sendAndWait(
            "GET", QUrl(QStringLiteral("https://%1:%2/api/user-zekutv").arg(host).arg(mService.port())),
            {{"Accept", "application/json"}, {"Authorization", "Bearer nobody"}}, {}, 10000);
        QVERIFY2(r.answered, qPrintable(r.error));
        // answered is true even though the status is 401. It marks that a response arrived, not
        // that the request succeeded.
        QCOMPARE(r.status, 401);
        QCOMPARE(QJsonDocument::fromJson(r.body).object().value("error").toString(), QStringLiteral("Unauthenticated."));
        QList<StandinRequest> log = mService.requests();
        QCOMPARE(log.size(), 1);
        // The header is checked on the service side, which shows that request headers arrive there
        // unchanged.
        QCOMPARE(log.first().header("Authorization"), QByteArray("Bearer nobody"));
    }

    // A service that does not answer in time gives a time-out, reported as one.
    void stalledServiceTimesOut()
    {
        qputenv("KESTROVATV_EXTRA_CA_FILE", QFile::encodeName(mService.caFile()));
        Http::resetForTests();
        // The route is scripted with a delay of 5000, far beyond the 400 passed to sendAndWait
        // below. The elapsed check then shows the client gave up on its own bound and did not wait
        // for the scripted answer.
        mService.script("GET", QStringLiteral("/api/slow"), 200, "{}", 5000);
        QElapsedTimer clock;
        clock.start();
        HttpRequest::Result r = HttpRequest::sendAndWait(
            "GET", QUrl(QStringLiteral("https://%1/api/slow").arg(mService.host())), {}, {}, 400);
        QVERIFY(!r.answered);
        QCOMPARE(r.error, QStringLiteral("The request timed out"));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        mService.resetScripts();
    }

    // A request whose owner has gone delivers nothing.
    void requestOfAGoneOwnerDeliversNothing()
    {
        qputenv("KESTROVATV_EXTRA_CA_FILE", QFile::encodeName(mService.caFile()));
        Http::resetForTests();
        mService.script("GET", QStringLiteral("/api/late"), 200, "{}", 300);
        // The request is created under owner. Deleting owner before the scripted 300 delay runs
        // out must stop both answered and failed from reaching the lambdas. The 800 wait gives a
        // late answer time to arrive if it were going to.
        auto *owner = new QObject;
        HttpRequest *request = HttpRequest::send(owner, "GET", QUrl(QStringLiteral("https://%1/api/late").arg(mService.host())));
        int delivered = 0;
        connect(request, &HttpRequest::answered, this, [&] { ++delivered; });
        connect(request, &HttpRequest::failed, this, [&] { ++delivered; });
        delete owner;
        QTest::qWait(800);
        QCOMPARE(delivered, 0);
        mService.resetScripts();
    }

private:
    StandinService mService;
};

QTEST_MAIN(TestHttp)
#include "tst_http.moc"
