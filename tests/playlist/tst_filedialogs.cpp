// Playlist import and export through the platform's own file dialogs, driven
// as the practice drives them: what the dialog lists and proposes, and what
// it asks before a file is replaced.
//
// A suite of its own: the main window's suite closes its window, which asks
// the application to quit, and from then on no modal dialog of that process
// would run its event loop.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "SuiteMain.h"
#include "PlaylistSuite.h"
#include "shell/App.h"
#include "base/ProgramState.h"
#include "base/FileTypes.h"
#include "base/ModernPreferences.h"
#include "platform/Dialogs.h"
#include "MemorySecretStore.h"
#include "platform/Shared.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"

namespace {
void writeFile(const QString &path, const QByteArray &bytes) { QVERIFY(writeWholeFile(path, bytes)); }
QByteArray readFile(const QString &path) { return readWholeFile(path); }

// Runs the step on the next modal window of that kind once it is up, as the
// person in front of it would act (the window's own event loop is running).
// The poll is gone once the step has run.
template <typename Window>
QPointer<QTimer> whenModal(std::function<void(Window *)> step)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, step] {
        auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        step(window);
    });
    poll->start();
    return poll;
}

QLineEdit *nameField(QFileDialog *dialog) { return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }

// Types a name into a file dialog and presses Return.
void typeAndConfirm(QFileDialog *dialog, const QString &name)
{
    QLineEdit *edit = nameField(dialog);
    if (!edit) {
        dialog->reject();
        return;
    }
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The names a file dialog lists in its current folder.
QStringList listedNames(QFileDialog *dialog)
{
    QStringList names;
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    if (!view || !view->model())
        return names;
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r)
        names << view->model()->index(r, 0, root).data().toString();
    names.sort();
    return names;
}

// Answers the next message box with the button of that role; notes its text.
QPointer<QTimer> answerMessage(QMessageBox::ButtonRole role, QStringList *texts)
{
    return whenModal<QMessageBox>([role, texts](QMessageBox *box) {
        *texts << box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == role) {
                button->click();
                return;
            }
        }
        box->reject();
    });
}
} // namespace

class TestFileDialogs : public QObject
{
    Q_OBJECT

    MemorySecretStore mSecrets;
    QtDialogs mDialogs;
    QTemporaryDir mDir;

    static MainWindow *openWindow() { return openMainWindow(); }

private slots:
    void initTestCase()
    {
        SecretStore::setInstance(&mSecrets);
        ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
        ModernPreferences::Preferences()->Load();
        Dialogs::setInstance(&mDialogs);
    }

    void cleanup()
    {
        delete existing<MainWindow>();
        QCoreApplication::processEvents();
    }

    void cleanupTestCase()
    {
        Dialogs::setInstance(nullptr);
        ModernPreferences::Reset();
    }

    void importListsBothKinds()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath(QStringLiteral("new.ktvp")), "1\tnew\t\tNew\t100\n");
        writeFile(folder.filePath(QStringLiteral("old.ztvp")), "3\told\t\tOld\t90\r\n");
        writeFile(folder.filePath(QStringLiteral("notes.txt")), "not a playlist\n");
        MainWindow *w = openWindow();
        QString filterShown;
        QStringList listed;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            filterShown = dialog->selectedNameFilter();
            dialog->setDirectory(folder.path());
            if (QTest::qWaitFor([&] { return listedNames(dialog).size() >= 2; }, 20000))
                listed = listedNames(dialog);
            typeAndConfirm(dialog, QStringLiteral("old.ztvp"));
        });
        w->ImportPlaylist();
        QCOMPARE(filterShown, QStringLiteral("All Playlists (*.ktvp *.ztvp)"));
        QCOMPARE(listed, (QStringList{"new.ktvp", "old.ztvp"}));
        QCOMPARE(w->SegmentsList()->Cell(0, 3), QStringLiteral("Old"));
        QCOMPARE(w->SegmentsList()->ListCount(), 1);
    }

    void exportAddsExtensionAndAsksBeforeReplacing()
    {
        const QString existing = mDir.filePath(QStringLiteral("My Playlist.ktvp"));
        writeFile(existing, "0\tfile:///old.mp4\t\told.mp4\t100\n");
        MainWindow *w = openWindow();
        w->SegmentsList()->AddRow({"1", "brushing", "", "How to brush", "100"});
        QString startFolder, proposed;
        QStringList questions;
        bool keptOnNo = false;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            startFolder = dialog->directory().absolutePath();
            proposed = nameField(dialog) ? nameField(dialog)->text() : QString();
            dialog->setDirectory(mDir.path());
            // Typed without extension: the dialog asks about the file the
            // name stands for, and "No" leaves the dialog open.
            answerMessage(QMessageBox::NoRole, &questions);
            typeAndConfirm(dialog, QStringLiteral("My Playlist"));
            keptOnNo = dialog->isVisible();
            answerMessage(QMessageBox::YesRole, &questions);
            typeAndConfirm(dialog, QStringLiteral("My Playlist"));
        });
        w->ExportPlaylist();
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(startFolder, QFileInfo(documents).isDir() ? documents : QDir::homePath());
        QCOMPARE(proposed, QStringLiteral("My Playlist"));
        QVERIFY(keptOnNo);
        QCOMPARE(questions.size(), 2);
        QVERIFY2(questions.value(0).contains(QStringLiteral("My Playlist.ktvp")), qPrintable(questions.value(0)));
        QCOMPARE(readFile(existing), QByteArray("1\tbrushing\t\tHow to brush\t100\n"));
        QVERIFY(!QFile::exists(mDir.filePath(QStringLiteral("My Playlist"))));

        // A new name gets the extension without a question.
        QPointer<QTimer> unasked;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            dialog->setDirectory(mDir.path());
            unasked = answerMessage(QMessageBox::NoRole, &questions);
            typeAndConfirm(dialog, QStringLiteral("Afternoon"));
        });
        w->ExportPlaylist();
        QVERIFY(unasked); // still waiting for a message box that never came
        delete unasked;
        QCOMPARE(questions.size(), 2);
        QCOMPARE(readFile(mDir.filePath(QStringLiteral("Afternoon.ktvp"))),
                 QByteArray("1\tbrushing\t\tHow to brush\t100\n"));
        QVERIFY(!QFile::exists(mDir.filePath(QStringLiteral("Afternoon"))));
    }
};

KTV_TEST_MAIN(TestFileDialogs, App, Suite::OwnFolders, FileTypes::Initialize)

#include "tst_filedialogs.moc"
