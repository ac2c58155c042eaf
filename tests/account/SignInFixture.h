#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "RecordingDialogs.h"
#include "StandinService.h"
#include "account/UserAuthenticator.h"
#include "base/ModernPreferences.h"
#include "MemorySecretStore.h"
#include "base/ProgramState.h"
#include "platform/SecretStore.h"

// What the in-process sign-in tests share: the stand-in service over real
// HTTPS, secrets in memory, dialogs answered and recorded.
namespace SignInFixture {

inline void closeAllWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A fresh preferences store and sign-in state.
inline void freshState(MemorySecretStore &secrets)
{
    closeAllWindows();
    secrets.entries.clear();
    ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
    ModernPreferences::Preferences()->Load();
    UserAuthenticator::AuthAttempts = 0;
    UserAuthenticator::UserAccount.clear();
    UserAuthenticator::Password.clear();
}

// The application object above the sign-in answers a quit request by ending
// its event loop with code 0, a turn later; the tests' application does the
// same.
inline void answerQuitRequests()
{
    QObject::connect(&ProgramState::instance(), &ProgramState::quitRequested, qApp, [] {
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
}

// The sign-in suites' application, as the program's own is above the
// sign-in: its name, kept running when its last window closes, and quit
// requests answered.
inline void prepareApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("KestrovaTV"));
    QApplication::setQuitOnLastWindowClosed(false);
    answerQuitRequests();
}

inline QVariant pref(const char *key) { return ModernPreferences::Preferences()->Get(QString::fromLatin1(key)); }
inline void setPref(const char *key, const QVariant &v) { ModernPreferences::Preferences()->Set(QString::fromLatin1(key), v); }

// Waits until the program asks to quit; false when the bound passes first.
// Runs the application's own event loop, which the program's quit request
// ends with code 0 (and which leaves the application able to run again).
inline bool waitForQuit(int timeoutMs)
{
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    bound.start(timeoutMs);
    return QApplication::exec() == 0;
}

// What came of closing a window: the program asked to quit, or the window
// went (deleted) and the program runs on.
enum class CloseOutcome { Quit, WindowGone, Neither };

// Runs the application's event loop until the program asks to quit or the
// window has been deleted, whichever comes first; Neither when the bound
// passes. A quit request that the closing made is queued before the
// window's deletion, so a window gone without one means the program runs on.
inline CloseOutcome waitForCloseOutcome(QWidget *window, int timeoutMs)
{
    QObject watcher; // ends what is still pending here when this returns
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &watcher, [] { QCoreApplication::exit(99); });
    QObject::connect(window, &QObject::destroyed, &watcher, [&watcher] {
        // After whatever else the closing queued.
        QTimer::singleShot(0, &watcher, [] { QCoreApplication::exit(98); });
    });
    bound.start(timeoutMs);
    switch (QApplication::exec()) {
    case 0:
        return CloseOutcome::Quit;
    case 98:
        return CloseOutcome::WindowGone;
    default:
        return CloseOutcome::Neither;
    }
}

} // namespace SignInFixture
