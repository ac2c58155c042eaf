// The timer modes and the one-instance rule every window relies on.
#include <QtTest>

#include "SuiteMain.h"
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

// A bound for a loaded machine, not an expectation.
constexpr int kBound = 20000;

class TestTimers : public QObject
{
    Q_OBJECT

private slots:
    void singleFiresOnceAndTurnsOff()
    {
        ModeTimer t(nullptr, 30, ModeTimer::Single);
        QSignalSpy spy(&t, &ModeTimer::action);
        QVERIFY(QTest::qWaitFor([&] { return spy.count() == 1; }, kBound));
        QCOMPARE(t.mode(), ModeTimer::Off);
        QTest::qWait(100);
        QCOMPARE(spy.count(), 1);
    }

    // Told apart by order, not by the time taken: timers that are due fire
    // in the order of their deadlines, however late the event loop gets to
    // them. Marks at 200 and 500 ms from the start; the timer of 400 ms is
    // set to Single again when the first mark fires, so it comes after the
    // second mark (at 600 ms or later), where without the restart it would
    // have come before it.
    void settingSingleWhileCountingRestarts()
    {
        QStringList order;
        ModeTimer t(nullptr, 400, ModeTimer::Single);
        connect(&t, &ModeTimer::action, &t, [&] { order << QStringLiteral("timer"); });
        QTimer first, second;
        for (QTimer *mark : {&first, &second}) {
            mark->setTimerType(Qt::PreciseTimer);
            mark->setSingleShot(true);
        }
        connect(&first, &QTimer::timeout, &t, [&] {
            order << QStringLiteral("first mark");
            t.setMode(ModeTimer::Single); // the count starts again
        });
        connect(&second, &QTimer::timeout, &t, [&] { order << QStringLiteral("second mark"); });
        // The later mark first: however long this thread is held up between
        // the two starts, the second mark's deadline stays before the
        // restarted timer's (first mark + 400 ms).
        second.start(500);
        first.start(200);
        QVERIFY(QTest::qWaitFor([&] { return order.size() == 3; }, kBound));
        QCOMPARE(order, (QStringList{QStringLiteral("first mark"), QStringLiteral("second mark"), QStringLiteral("timer")}));
        QCOMPARE(t.mode(), ModeTimer::Off);
    }

    void multipleRepeatsUntilOff()
    {
        ModeTimer t(nullptr, 20, ModeTimer::Multiple);
        QSignalSpy spy(&t, &ModeTimer::action);
        QVERIFY(QTest::qWaitFor([&] { return spy.count() >= 3; }, kBound));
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

KTV_TEST_MAIN(TestTimers, QApplication, Suite::OwnFolders)

#include "tst_timers.moc"
