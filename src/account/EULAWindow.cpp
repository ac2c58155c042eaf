/*
 * Shows the licence from an RTF file and only allows it to be accepted after the reader has
 * scrolled. Event_Open, run on the first show, loads the file into the read-only text area, or
 * shows an error text naming the path. A repeating ModeTimer calls Timer1_Action, which enables "I
 * Agree" once the scroll bar passes kScrollGate. Accepting stores EulaAgree and opens
 * ConnectWindow when both tokens are stored, otherwise LoginWindow.
 */
#include "EULAWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

#include "account/ConnectWindow.h"
#include "account/LoginWindow.h"
#include "account/WindowOpening.h"
#include "base/ModernPreferences.h"
#include "platform/RtfReader.h"
#include "platform/WindowPlacement.h"

namespace {
// An empty value means the default file; it lives at file scope so that the static licenceFilePath
// can read it without a window.
QString gLicenceOverride;
}

EULAWindow::EULAWindow(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("KestrovaTV End User License Agreement"));
    setFixedSize(600, 400);

    mTextArea1 = new QTextEdit(this);
    mTextArea1->setObjectName(QStringLiteral("TextArea1"));
    mTextArea1->setGeometry(20, 20, 560, 333);
    mTextArea1->setReadOnly(true);
    mTextArea1->setAcceptRichText(true);
    mTextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mTextArea1->setLineWrapMode(QTextEdit::WidgetWidth);
    mTextArea1->setFrameShape(QFrame::StyledPanel);
    mTextArea1->setTabChangesFocus(true);
    QPalette p = mTextArea1->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    // The selection shows only while the text area has the focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    mTextArea1->setPalette(p);

    mPushButton1 = new QPushButton(QStringLiteral("I Agree"), this);
    mPushButton1->setObjectName(QStringLiteral("PushButton1"));
    mPushButton1->setGeometry(260, 365, 80, 20);
    mPushButton1->setDefault(true);
    // The button starts disabled; only Timer1_Action enables it, and nothing here disables it
    // again.
    mPushButton1->setEnabled(false);
    connect(mPushButton1, &QPushButton::clicked, this, &EULAWindow::PushButton1_Action);

    setTabOrder(mTextArea1, mPushButton1);

    // The scroll position is polled again and again rather than watched through a signal, so the
    // button can become usable up to one timer period after the scroll.
    mTimer1 = new ModeTimer(this, 100, ModeTimer::Multiple);
    connect(mTimer1, &ModeTimer::action, this, &EULAWindow::Timer1_Action);
}

QString EULAWindow::licenceFilePath()
{
    // A non-empty override is returned as it is, even if the file is missing; Event_Open then
    // shows the unreadable text for that path.
    if (!gLicenceOverride.isEmpty())
        return gLicenceOverride;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("eula_en.rtf"));
}

void EULAWindow::setLicenceFileForTests(const QString &path) { gLicenceOverride = path; }

QString EULAWindow::unreadableText(const QString &path)
{
    return QStringLiteral("The licence agreement could not be read from the file %1. "
                          "Please reinstall KestrovaTV.")
        .arg(QDir::toNativeSeparators(path));
}

void EULAWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    endWhenLastClosedByUser(this, event);
}

void EULAWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!mOpened) {
        mOpened = true;
        Event_Open();
    }
}

void EULAWindow::keyPressEvent(QKeyEvent *event)
{
    // While the button is disabled, Return and Enter fall through to QWidget, so pressing them
    // before scrolling accepts nothing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mPushButton1->isEnabled()) {
        mPushButton1->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EULAWindow::Event_Open()
{
    WindowPlacement::centreOnMainScreen(this);
    const QString path = licenceFilePath();
    QFile file(path);
    bool shown = false;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray data = file.readAll(); // bytes, no text encoding
        file.close();
        // A file that opens and parses but leaves an empty document counts as unreadable too, so
        // the error message replaces it.
        shown = RtfReader::read(data, mTextArea1->document()) && !mTextArea1->document()->isEmpty();
    }
    if (!shown)
        mTextArea1->setPlainText(unreadableText(path));
    QPalette p = mTextArea1->palette();
    // After loading, the text colour changes from the constructor's black to the application
    // palette's text colour, while the white base stays.
    p.setColor(QPalette::Text, QApplication::palette().color(QPalette::Text));
    mTextArea1->setPalette(p);
}

void EULAWindow::Timer1_Action()
{
    // The test is strictly greater: a value of 100 leaves the button disabled and 101 enables it,
    // so text too short to scroll that far never enables it.
    if (mTextArea1->verticalScrollBar()->value() > kScrollGate)
        mPushButton1->setEnabled(true);
}

void EULAWindow::PushButton1_Action()
{
    // The window closes before the choice is stored. With no preferences object, nothing is stored
    // and the token check fails, so LoginWindow opens.
    close();
    ModernPreferences::Prefs *prefs = ModernPreferences::Preferences();
    if (prefs)
        prefs->Set(ModernPreferences::Key::EulaAgree, true);
    if (prefs && prefs->Get(ModernPreferences::Key::AccessToken).isValid() &&
        prefs->Get(ModernPreferences::Key::RefreshToken).isValid())
        openWindow<ConnectWindow>();
    else
        openWindow<LoginWindow>();
}
