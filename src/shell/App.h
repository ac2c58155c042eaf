#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <memory>

#include "platform/HandoffSocket.h"
#include "platform/ModeTimer.h"

class InstanceMutex;

// The application object: start-up, the single-instance guard, the hand-off
// of documents from a second copy and the shut-down.
class App : public QApplication
{
    Q_OBJECT
public:
    App(int &argc, char **argv);
    ~App() override;

    // Raises Open, then NewDocument or OpenDocument, runs the event loop and
    // Close; returns the exit code.
    int run();

    // Properties.
    bool IsInitialRun = true;

    void Event_Open();
    void Event_NewDocument();
    void Event_OpenDocument(const QString &path);
    void Event_Close();
    void StartApp();

    // The application's menu commands, bound by item name; each returns true
    // (handled) once its work is done.
    void ApplicationAddMenuHandlers();
    bool AboutZEKUTV();
    bool HelpOnlineSupport();
    bool HelpZEKUFacebook();
    bool HelpZEKUTwitter();
    bool HelpZEKUInstagram();
    // The About box text: version line, an empty line, the copyright line.
    static QString aboutText();

    // The message after a preferences file that could not be read: where it
    // was kept, or (keptAs empty) that it could not be kept.
    static QString badPreferencesMessage(const QString &file, const QString &keptAs);

    // Asks the event loop to end; the program then exits with code 0.
    void requestQuit();

    InstanceMutex *mutex() const { return mMutex.get(); }
    HandoffListener *listener() const { return mListener; }
    // The document of the command line: the first argument that is not an option.
    static QString documentArgument(const QStringList &arguments);
    // The path a document reference resolves to (links followed).
    static QString resolveDocument(const QString &path);

    // The longest the quit waits for the keychain to confirm token changes.
    static constexpr int kQuitWaitMs = 3000;

private:
    void openFirstWindow();
    void endOnceSecretsSettled();
    void handOff(const QString &path);
    void recordDocument(const QString &path);

    std::unique_ptr<InstanceMutex> mMutex;
    QPointer<HandoffListener> mListener;
    QPointer<HandoffSender> mSender;
    QPointer<ModeTimer> mQuitDuplicateAppTimer;
    QPointer<QTimer> mQuitWait; // while the quit waits for the keychain
};

// The one application object.
App *app();
