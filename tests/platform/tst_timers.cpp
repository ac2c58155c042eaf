// The timer modes and the one-instance rule every window relies on.
#include <QElapsedTimer>
#include <QtTest>

#include "Isolation.h"
#include "platform/ModeTimer.h"
#include "platform/Shared.h"

class ProbeWindow : public QWidget
{
    Q_OBJECT
public:
    ProbeWindow() { ++created; }
    static int created;
};
int ProbeWindow::created = 0;

class TestTimers : public QObject
{
    Q_OBJECT

private slots:
    void singleFiresOnceAndTurnsOff()
    {
        ModeTimer t(nullptr, 30, ModeTimer::Single);
        QSignalSpy spy(&t, &ModeTimer::action);
        QVERIFY(QTest::qWaitFor([&] { return spy.count() == 1; }, 1000));
        QCOMPARE(t.mode(), ModeTimer::Off);
        QTest::qWait(100);
        QCOMPARE(spy.count(), 1);
    }

    void settingSingleWhileCountingRestarts()
    {
        ModeTimer t(nullptr, 200, ModeTimer::Single);
        QSignalSpy spy(&t, &ModeTimer::action);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(120);
        t.setMode(ModeTimer::Single); // the count starts again
        QVERIFY(QTest::qWaitFor([&] { return spy.count() == 1; }, 1000));
        QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    }

    void multipleRepeatsUntilOff()
    {
        ModeTimer t(nullptr, 20, ModeTimer::Multiple);
        QSignalSpy spy(&t, &ModeTimer::action);
        QVERIFY(QTest::qWaitFor([&] { return spy.count() >= 3; }, 1000));
        QCOMPARE(t.mode(), ModeTimer::Multiple);
        t.setMode(ModeTimer::Off);
        int seen = spy.count();
        QTest::qWait(80);
        QCOMPARE(spy.count(), seen);
    }

    void sharedWindowLivesUntilClosed()
    {
        ProbeWindow::created = 0;
        QVERIFY(!existing<ProbeWindow>());
        ProbeWindow *a = shared<ProbeWindow>();
        QVERIFY(a->isVisible());
        a->hide();
        QCOMPARE(shared<ProbeWindow>(), a); // hidden still counts
        QCOMPARE(ProbeWindow::created, 1);
        a->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!existing<ProbeWindow>());
        ProbeWindow *b = shared<ProbeWindow>();
        QCOMPARE(ProbeWindow::created, 2);
        QVERIFY(b->isVisible());
        b->close();
    }
};

int main(int argc, char *argv[])
{
    isolateTestProcess();
    QApplication app(argc, argv);
    TestTimers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timers.moc"
