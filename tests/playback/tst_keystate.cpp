/*
 * Checks that key tracking reports Escape and the Right arrow as down while they are held, and
 * reports a press that was released before the next read as down at that one read. It also checks
 * that the tracker forgets keys when tracking restarts, when the keyboard moves to another window,
 * or when the application is deactivated. All tests send keys to one shared window, which
 * initTestCase shows after tracking starts. Every test releases what it presses, so the next test
 * starts with nothing held or unread.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "SuiteMain.h"
#include "platform/KeyState.h"

class TestKeyState : public QObject
{
    Q_OBJECT
private slots:
    // Tracking starts before any key is sent, and the window must be exposed before QTest can
    // deliver key events to it.
    void initTestCase();
    void pressAndRelease_data();
    void pressAndRelease();
    // Uses the same two rows as pressAndRelease.
    void tapBetweenReadsCountsOnce_data();
    void tapBetweenReadsCountsOnce();
    void autoRepeatKeepsTheKeyDown();
    void pressesBeforeTrackingStartsAreForgotten();
    void keyboardMovingToAnotherWindowForgetsHeldKeys();
    void otherKeysAreNotTracked();
    void deactivationForgetsHeldKeys();

private:
    // The one window that every test sends keys to.
    QWidget mWindow;
};

void TestKeyState::initTestCase()
{
    KeyState::startTracking();
    KeyState::startTracking(); // a second call changes nothing
    mWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mWindow));
}

void TestKeyState::pressAndRelease_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(KeyState::Escape);
    QTest::newRow("Right arrow") << int(Qt::Key_Right) << int(KeyState::RightArrow);
}

void TestKeyState::pressAndRelease()
{
    QFETCH(int, qtKey);
    QFETCH(int, key);
    const auto k = KeyState::Key(key);
    // The key must start up, so an earlier test that left a press unread or held would fail here.
    QVERIFY(!KeyState::AsyncKeyDown(k));
    QTest::keyPress(&mWindow, Qt::Key(qtKey));
    QVERIFY(KeyState::AsyncKeyDown(k));
    // A held key stays down at every read; only a tap is used up by a read.
    QVERIFY(KeyState::AsyncKeyDown(k)); // held: down at every read
    QTest::keyRelease(&mWindow, Qt::Key(qtKey));
    QVERIFY(!KeyState::AsyncKeyDown(k));
}

void TestKeyState::tapBetweenReadsCountsOnce_data() { pressAndRelease_data(); }

void TestKeyState::tapBetweenReadsCountsOnce()
{
    QFETCH(int, qtKey);
    QFETCH(int, key);
    const auto k = KeyState::Key(key);
    // Picks the other tracked key, to show that a tap marks only its own key.
    const auto other = k == KeyState::Escape ? KeyState::RightArrow : KeyState::Escape;
    QTest::keyClick(&mWindow, Qt::Key(qtKey)); // pressed and let go before any read
    QVERIFY(!KeyState::AsyncKeyDown(other));
    QVERIFY(KeyState::AsyncKeyDown(k));
    // The tap has been used up by the read just before, so the key now reads as up.
    QVERIFY(!KeyState::AsyncKeyDown(k));
    // Two taps before one read still count once.
    QTest::keyClick(&mWindow, Qt::Key(qtKey));
    QTest::keyClick(&mWindow, Qt::Key(qtKey));
    QVERIFY(KeyState::AsyncKeyDown(k));
    QVERIFY(!KeyState::AsyncKeyDown(k));
}

void TestKeyState::autoRepeatKeepsTheKeyDown()
{
    QTest::keyPress(&mWindow, Qt::Key_Right);
    // A held key arrives as repeated release and press pairs.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
    // A release flagged as auto-repeat must not clear the held key, or it would flicker up between
    // repeats.
    QCoreApplication::sendEvent(&mWindow, &repeatRelease);
    QVERIFY(KeyState::AsyncKeyDown(KeyState::RightArrow));
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&mWindow, &repeatPress);
    QVERIFY(KeyState::AsyncKeyDown(KeyState::RightArrow));
    QTest::keyRelease(&mWindow, Qt::Key_Right);
    QVERIFY(!KeyState::AsyncKeyDown(KeyState::RightArrow));
}

void TestKeyState::pressesBeforeTrackingStartsAreForgotten()
{
    // A window that starts polling does not see a tap made before it existed
    QTest::keyClick(&mWindow, Qt::Key_Escape);
    // Restarting tracking drops the unread Escape tap.
    KeyState::startTracking();
    QVERIFY(!KeyState::AsyncKeyDown(KeyState::Escape));
    // but a key still held then is down.
    QTest::keyPress(&mWindow, Qt::Key_Right);
    // A key still held when tracking restarts keeps reading as down.
    KeyState::startTracking();
    QVERIFY(KeyState::AsyncKeyDown(KeyState::RightArrow));
    QTest::keyRelease(&mWindow, Qt::Key_Right);
    QVERIFY(!KeyState::AsyncKeyDown(KeyState::RightArrow));
}

void TestKeyState::keyboardMovingToAnotherWindowForgetsHeldKeys()
{
    // Escape closes the window that has the keyboard on its press; the
    // release may then reach no window of the program.
    mWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mWindow));
    QTest::keyPress(&mWindow, Qt::Key_Escape);
    QVERIFY(KeyState::AsyncKeyDown(KeyState::Escape));
    QWidget next;
    next.show();
    next.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&next));
    // Moving activation to another window clears the held Escape even though no release arrived.
    QVERIFY(!KeyState::AsyncKeyDown(KeyState::Escape));
    // A press not yet read survives the move: the tap still counts once.
    QTest::keyClick(&next, Qt::Key_Right);
    mWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mWindow));
    // The Right tap sent to `next` was never read, so it is still reported after the move, once.
    QVERIFY(KeyState::AsyncKeyDown(KeyState::RightArrow));
    QVERIFY(!KeyState::AsyncKeyDown(KeyState::RightArrow));
}

void TestKeyState::otherKeysAreNotTracked()
{
    // Left and Space have no KeyState key, so pressing them leaves both tracked keys up.
    QTest::keyPress(&mWindow, Qt::Key_Left);
    QTest::keyPress(&mWindow, Qt::Key_Space);
    QVERIFY(!KeyState::AsyncKeyDown(KeyState::RightArrow));
    QVERIFY(!KeyState::AsyncKeyDown(KeyState::Escape));
    // Released so that later tests start with nothing held.
    QTest::keyRelease(&mWindow, Qt::Key_Left);
    QTest::keyRelease(&mWindow, Qt::Key_Space);
}

void TestKeyState::deactivationForgetsHeldKeys()
{
    QTest::keyPress(&mWindow, Qt::Key_Escape);
    QVERIFY(KeyState::AsyncKeyDown(KeyState::Escape));
    QEvent deactivate(QEvent::ApplicationDeactivate);
    // Sends ApplicationDeactivate to the application object itself, not to the window.
    QCoreApplication::sendEvent(qApp, &deactivate);
    QVERIFY(!KeyState::AsyncKeyDown(KeyState::Escape));
    // The release comes after the state was already cleared, and it must leave Escape up for later
    // tests.
    QTest::keyRelease(&mWindow, Qt::Key_Escape);
}

KTV_TEST_MAIN(TestKeyState, QApplication, Suite::None)
#include "tst_keystate.moc"
