#include "App.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "base/ModernPreferences.h"
#include "base/ProgramState.h"
#include "base/Version.h"
#include "account/ConnectWindow.h"
#include "account/EULAWindow.h"
#include "account/LoginWindow.h"
#include "account/UserAuthenticator.h"
#include "account/WindowOpening.h"
#include "catalogue/Pickers.h"
#include "playlist/MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/HandoffSocket.h"
#include "platform/InstanceMutex.h"
#include "platform/ModeTimer.h"
#include "platform/SecretStore.h"
#include "platform/Settings.h"
#include "platform/Shared.h"
#include "platform/SystemLog.h"

App *app() { return static_cast<App *>(QCoreApplication::instance()); }

App::App(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("KestrovaTV"));
    setApplicationVersion(Version::versionText());
    // Windows come and go during sign-in; only the program's own quit
    // requests end it.
    setQuitOnLastWindowClosed(false);
    connect(&ProgramState::instance(), &ProgramState::quitRequested, this, &App::requestQuit);
    Pickers::install();
    // A verified account opens the main window, titled with the account's name.
    connect(&UserAuthenticator::events(), &UserAuthenticator::Events::accountVerified, this, [](const QString &name) {
        MainWindow *main = shared<MainWindow>();
        main->setWindowTitle(QStringLiteral("KestrovaTV for ") + name);
        noteOpened(main);
    });
}

App::~App() = default;

QString App::documentArgument(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        if (!arguments.at(i).startsWith(QLatin1Char('-')))
            return arguments.at(i);
    }
    return QString();
}

QString App::resolveDocument(const QString &path)
{
    QFileInfo info(path);
    QString target = info.isSymLink() || info.isShortcut() ? info.symLinkTarget() : QString();
    if (!target.isEmpty())
        return QDir::toNativeSeparators(target);
    return QDir::toNativeSeparators(info.absoluteFilePath());
}

int App::run()
{
    QString document = documentArgument(arguments());
    QTimer::singleShot(0, this, [this, document] {
        Event_Open();
        if (document.isEmpty())
            Event_NewDocument();
        else
            Event_OpenDocument(document);
    });
    exec();
    Event_Close();
    return 0;
}

void App::requestQuit()
{
    // Deferred, so a second copy's OpenDocument still hands its document over
    // after Open asked to quit; the quit timer then ends that copy.
    QMetaObject::invokeMethod(this, [this] {
        if (mQuitDuplicateAppTimer && mQuitDuplicateAppTimer->isCounting())
            return;
        endOnceSecretsSettled();
    }, Qt::QueuedConnection);
}

void App::endOnceSecretsSettled()
{
    // Token writes still under way (a sign-out's removals) reach the keychain
    // before the end: the loop ends when the last one has answered, or after
    // the bound.
    if (mQuitWait)
        return; // already on its way out
    SecretStore &secrets = SecretStore::instance();
    if (secrets.pendingWrites() == 0) {
        exit(0);
        return;
    }
    // The first of the two ways out ends the loop and this waiter.
    auto *waiter = new QTimer(this);
    mQuitWait = waiter;
    waiter->setSingleShot(true);
    const auto end = [this, waiter] {
        if (mQuitWait != waiter)
            return;
        mQuitWait = nullptr;
        waiter->stop();
        waiter->deleteLater();
        exit(0);
    };
    connect(&secrets, &SecretStore::settled, waiter, end);
    connect(waiter, &QTimer::timeout, this, [end] {
        SystemLog::write(SystemLog::Level::Warning, QStringLiteral("Quitting before the keychain confirmed every change"));
        end();
    });
    waiter->start(kQuitWaitMs);
}

void App::Event_Open()
{
    mMutex = std::make_unique<InstanceMutex>(QStringLiteral("KestrovaTV"));
    if (!mMutex->problem().isEmpty()) {
        // Without its private lock folder the program cannot keep to one copy
        // nor hand a document over safely: it does not start.
        Dialogs::instance().message(nullptr, QStringLiteral("KestrovaTV cannot start: %1.").arg(mMutex->problem()));
        requestQuit();
    } else if (!mMutex->tryLock()) {
        Dialogs::instance().message(nullptr, QStringLiteral("You cannot have more than one copy of this app running!"));
        requestQuit();
    }
}

void App::Event_NewDocument()
{
    if (!IsInitialRun)
        return;
    if (mMutex && mMutex->tryLock())
        StartApp();
    else
        requestQuit();
}

void App::Event_OpenDocument(const QString &path)
{
    if (IsInitialRun) {
        if (mMutex && mMutex->tryLock())
            StartApp();
        else
            handOff(path);
    }
    recordDocument(path);
}

void App::handOff(const QString &path)
{
    delete mSender;
    mSender = new HandoffSender(this);
    // A copy whose hand-off fails gives up: it never listens in place of the
    // running copy.
    mSender->send(HandoffSocket::endpoint(), QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toUtf8());
    mQuitDuplicateAppTimer = new ModeTimer(this, 1000);
    connect(mQuitDuplicateAppTimer, &ModeTimer::action, this, [this] { exit(0); });
    mQuitDuplicateAppTimer->setMode(ModeTimer::Single);
}

void App::recordDocument(const QString &path)
{
    ProgramState::instance().setFileToOpen(resolveDocument(path));
}

void App::StartApp()
{
    IsInitialRun = false;
    UserAuthenticator::setZekuURL(Settings::serviceHost());
    ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
    ModernPreferences::Prefs *prefs = ModernPreferences::Preferences();
    // The start goes on once the tokens are read (or the bound has passed);
    // the event loop runs meanwhile.
    connect(prefs, &ModernPreferences::Prefs::loaded, this, &App::openFirstWindow, Qt::SingleShotConnection);
    prefs->Load();
}

void App::openFirstWindow()
{
    ModernPreferences::Prefs *prefs = ModernPreferences::Preferences();
    QWidget *first = nullptr;
    if (!prefs->Get(ModernPreferences::Key::EulaAgree).isValid())
        first = shared<EULAWindow>();
    else if (prefs->Get(ModernPreferences::Key::AccessToken).isValid() &&
             prefs->Get(ModernPreferences::Key::RefreshToken).isValid())
        first = shared<ConnectWindow>();
    else
        first = shared<LoginWindow>();
    Dialogs::instance().noteWindow(first->windowTitle());

    delete mListener;
    mListener = new HandoffListener(HandoffSocket::endpoint(), this);
    connect(mListener, &HandoffListener::messageReceived, this, [this](const QByteArray &message) {
        if (message == "END")
            return;
        recordDocument(QString::fromUtf8(message));
    });
    mListener->listen();

    // Said once, after the first window is there and the hand-off listens.
    if (prefs->foundBadFile())
        Dialogs::instance().message(nullptr, badPreferencesMessage(prefs->filePath(), prefs->keptBadFile()));
}

QString App::badPreferencesMessage(const QString &file, const QString &keptAs)
{
    if (!keptAs.isEmpty())
        return QStringLiteral("KestrovaTV could not read its saved settings and starts with fresh ones. "
                              "The old settings file was kept as %1.")
            .arg(QDir::toNativeSeparators(keptAs));
    return QStringLiteral("KestrovaTV could not read its saved settings from %1 and starts with fresh ones. "
                          "That file could not be kept aside, so it is left as it is and the settings of this "
                          "session will not be saved.")
        .arg(QDir::toNativeSeparators(file));
}

void App::Event_Close()
{
    // Only a copy that ran StartApp has preferences to save.
    if (!IsInitialRun && !ModernPreferences::Preferences()->Save())
        Dialogs::instance().message(nullptr, QStringLiteral("Could not save preferences."));
    delete mListener;
    if (mMutex)
        mMutex->unlock();
}
