/*
 * Builds the fixed-size sign-in window by hand: two input fields, labels drawn over a painted
 * background picture, the logo on a Canvas, a version label and two buttons. The Login button, or
 * Enter in either field, copies the typed e-mail address and password into UserAuthenticator's
 * static UserAccount and Password, then opens ConnectWindow, whose Event_Open reads them. The
 * window closes when UserAuthenticator reports a confirmed sign-in, not when Login is pressed.
 * "Forgot Password" opens the reset page on the service host in the browser.
 */
#include "LoginWindow.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include "account/ConnectWindow.h"
#include "base/Canvas.h"
#include "base/Images.h"
#include "base/Labels.h"
#include "account/UserAuthenticator.h"
#include "account/WindowOpening.h"
#include "base/Version.h"
#include "platform/Dialogs.h"
#include "platform/WindowPlacement.h"

namespace {
QLineEdit *makeField(QWidget *parent, const char *name, const QRect &geometry)
{
    // The fields get a fixed white base and black text, whatever the application palette is.
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(geometry);
    field->setFrame(true);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    field->setPalette(p);
    return field;
}

// The sign-in window's labels lie on its picture: nothing of their own behind
// the text.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry,
                  Qt::Alignment align, const QColor &colour)
{
    QLabel *label = Labels::make(parent, name, text, geometry, colour, align);
    // With a translucent background and no fill of its own, the label lets the window's painted
    // picture show through around its text.
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    return label;
}
} // namespace

LoginWindow::LoginWindow(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("KestrovaTV"));
    setFixedSize(600, 300);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, backgroundColour());
    setPalette(pal);

    mConnectButton = new QPushButton(QStringLiteral("Login"), this);
    mConnectButton->setObjectName(QStringLiteral("ConnectButton"));
    mConnectButton->setGeometry(501, 86, 76, 20);
    mConnectButton->setDefault(true);
    connect(mConnectButton, &QPushButton::clicked, this, &LoginWindow::ConnectButton_Action);

    mUserField = makeField(this, "UserField", QRect(362, 19, 215, 22));
    mPasswordField = makeField(this, "PasswordField", QRect(362, 52, 215, 22));
    mPasswordField->setEchoMode(QLineEdit::Password);
    // Enter in either field signs in, as the default button would.
    connect(mUserField, &QLineEdit::returnPressed, this, &LoginWindow::ConnectButton_Action);
    connect(mPasswordField, &QLineEdit::returnPressed, this, &LoginWindow::ConnectButton_Action);

    const QColor labelColour(0xFF, 0xFE, 0xFE);
    mLabel1 = makeLabel(this, "Label1", QStringLiteral("Email:"), QRect(279, 20, 71, 20), Qt::AlignRight, labelColour);
    mLabel2 = makeLabel(this, "Label2", QStringLiteral("Password:"), QRect(279, 53, 71, 20), Qt::AlignRight,
                        labelColour);

    mCanvas1 = new Canvas(this);
    mCanvas1->setObjectName(QStringLiteral("Canvas1"));
    mCanvas1->setGeometry(16, 16, 251, 73);
    mCanvas1->setBackdrop(Images::KestrovaLogo());

    mVersionLabel = makeLabel(this, "VersionLabel", QStringLiteral("0.0.0 build 0"), QRect(8, 276, 180, 20),
                              Qt::AlignLeft, QColor(0xFE, 0xFF, 0xFF));
    VersionLabel_Open();

    mPushButton1 = new QPushButton(QStringLiteral("Forgot Password"), this);
    mPushButton1->setObjectName(QStringLiteral("PushButton1"));
    mPushButton1->setGeometry(362, 86, 127, 20);
    mPushButton1->setAutoDefault(false);
    connect(mPushButton1, &QPushButton::clicked, this, &LoginWindow::PushButton1_Action);

    // A confirmed account ends the sign-in: the open sign-in window closes.
    connect(&UserAuthenticator::events(), &UserAuthenticator::Events::signInConfirmed, this, [this] {
        // Only the instance that existing<LoginWindow>() returns closes; any other LoginWindow
        // connected to the same signal stays open.
        if (existing<LoginWindow>() == this)
            close();
    });

    // Tab goes from the Login button to the e-mail field, then the password field, then "Forgot
    // Password", while the first focus is still put in the e-mail field.
    setTabOrder(mConnectButton, mUserField);
    setTabOrder(mUserField, mPasswordField);
    setTabOrder(mPasswordField, mPushButton1);
    mUserField->setFocus();
}

void LoginWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    endWhenLastClosedByUser(this, event);
}

void LoginWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!mOpened) {
        mOpened = true;
        Event_Open();
    }
}

void LoginWindow::Event_Open() { WindowPlacement::centreOnMainScreen(this); }

void LoginWindow::VersionLabel_Open() { mVersionLabel->setText(Version::versionText()); }

void LoginWindow::ConnectButton_Action()
{
    // The values are copied as typed, with no trimming or empty check; if either is empty and no
    // tokens are stored, ConnectWindow's Event_Open closes it again and brings this window back.
    UserAuthenticator::UserAccount = mUserField->text();
    UserAuthenticator::Password = mPasswordField->text();
    openWindow<ConnectWindow>();
}

void LoginWindow::PushButton1_Action()
{
    Dialogs::instance().openUrl(QUrl(QStringLiteral("https://") + UserAuthenticator::zekuURL() +
                                     QStringLiteral("/password/reset")));
}

void LoginWindow::paintEvent(QPaintEvent *)
{
    // The whole window each time: the picture stretched over it through an
    // off-screen image, or the background colour when there is no picture.
    QPainter painter(this);
    const QPixmap picture = Images::bluebg();
    if (picture.isNull()) {
        painter.fillRect(rect(), backgroundColour());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The buffer is sized in device pixels: a 600x300 window at a ratio of 2 gives a 1200x600
    // image. Setting its ratio lets the drawing below use the window's logical coordinates.
    QImage buffer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(ratio);
    // Filling with the background colour first means any transparent parts of the picture show
    // that colour rather than black.
    buffer.fill(backgroundColour());
    {
        QPainter off(&buffer);
        off.setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole picture is stretched to the window's size, so its aspect ratio is not kept.
        off.drawPixmap(QRect(QPoint(0, 0), size()), picture, picture.rect());
    }
    painter.drawImage(rect(), buffer);
}
