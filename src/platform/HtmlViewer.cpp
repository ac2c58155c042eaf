#include "HtmlViewer.h"

#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QResizeEvent>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <utility>

#include "Http.h"
#include "SystemLog.h"

namespace {

// A page that shows no dialog of its own: every question the page's script
// asks is answered at once. The first one is logged, the rest are not (a page
// may ask in a loop).
class QuietPage : public QWebEnginePage
{
public:
    explicit QuietPage(QObject *parent) : QWebEnginePage(parent) {}

protected:
    void javaScriptAlert(const QUrl &, const QString &) override { note("an alert"); }
    bool javaScriptConfirm(const QUrl &, const QString &message) override
    {
        // The web engine asks "leave this page?" (a beforeunload handler) as a
        // confirm with its own text: the page may not hold the viewer.
        if (message == QCoreApplication::translate("QWebEnginePage", "Are you sure you want to leave this page? "
                                                                     "Changes that you made may not be saved.")) {
            note("to stay on the page");
            return true;
        }
        note("a confirmation");
        return false;
    }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override
    {
        note("a text");
        return false;
    }
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override
    {
        note("a file");
        return {};
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    void note(const char *what)
    {
        if (mNoted)
            return;
        mNoted = true;
        SystemLog::write(SystemLog::Level::Warning,
                         QStringLiteral("The web page at %1 asked for %2; it is shown no dialog")
                             .arg(url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo), QLatin1String(what)));
    }

    bool mNoted = false;
};

} // namespace

HtmlViewer::HtmlViewer(QWidget *parent) : QWidget(parent), mView(new QWebEngineView(this))
{
    auto *page = new QuietPage(mView);
    mView->setPage(page);
    connect(page, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError &error) {
        QWebEngineCertificateError answer = error;
        if (trustedByProgram(answer))
            answer.acceptCertificate();
        else
            answer.rejectCertificate();
    });
    // Dialogs the web view makes itself are its children.
    mView->installEventFilter(this);
    mView->setGeometry(rect());
    // The page's title as the page reports it, in order (title() may move on first).
    connect(mView, &QWebEngineView::titleChanged, this, &HtmlViewer::TitleChanged);
    connect(mView, &QWebEngineView::loadStarted, this, &HtmlViewer::DocumentBegin);
}

// The view and its page go with the widget (first, while the list of its
// dialogs still exists); the page's renderer process ends once no page uses it.
HtmlViewer::~HtmlViewer()
{
    for (const QPointer<QDialog> &dialog : std::as_const(mDialogs)) {
        if (dialog)
            disconnect(dialog, nullptr, this, nullptr);
    }
    delete mView;
}

void HtmlViewer::LoadPage(const QString &source, const QUrl &base) { mView->setHtml(source, base); }

void HtmlViewer::LoadURL(const QUrl &url) { mView->load(url); }

QStringList HtmlViewer::menuCommands()
{
    return {QStringLiteral("EditCut"), QStringLiteral("EditCopy"), QStringLiteral("EditPaste"),
            QStringLiteral("EditSelectAll"), QStringLiteral("EditClear")};
}

bool HtmlViewer::MenuCommand(const QString &name)
{
    QWebEnginePage::WebAction action;
    if (name == QLatin1String("EditCut"))
        action = QWebEnginePage::Cut;
    else if (name == QLatin1String("EditCopy"))
        action = QWebEnginePage::Copy;
    else if (name == QLatin1String("EditPaste"))
        action = QWebEnginePage::Paste;
    else if (name == QLatin1String("EditSelectAll"))
        action = QWebEnginePage::SelectAll;
    else
        return false;
    mView->page()->triggerAction(action);
    return true;
}

bool HtmlViewer::hasFocusWithin() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void HtmlViewer::setPlaybackRequiresUserGesture(bool required)
{
    mView->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, required);
}

QWebEnginePage *HtmlViewer::page() const { return mView->page(); }

bool HtmlViewer::hasOpenDialog() const
{
    for (const QPointer<QDialog> &dialog : mDialogs) {
        if (dialog)
            return true;
    }
    return false;
}

bool HtmlViewer::trustedByProgram(const QWebEngineCertificateError &error)
{
    if (error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid || !error.isOverridable())
        return false;
    const QList<QSslCertificate> chain = error.certificateChain();
    const QString host = error.url().host();
    if (chain.isEmpty() || host.isEmpty())
        return false;
    // QSslCertificate::verify() takes its anchors from the default
    // configuration (and the system's): for the check that configuration
    // holds the program's anchors, then it is put back as it was.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration program = previous;
    program.setCaCertificates(Http::tlsConfiguration().caCertificates());
    QSslConfiguration::setDefaultConfiguration(program);
    const QList<QSslError> errors = QSslCertificate::verify(chain, host);
    QSslConfiguration::setDefaultConfiguration(previous);
    return errors.isEmpty();
}

bool HtmlViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mView && event->type() == QEvent::ChildAdded) {
        // Not yet fully made: whether it is a dialog shows when it is shown.
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
    } else if (watched != mView && event->type() == QEvent::Show) {
        if (auto *dialog = qobject_cast<QDialog *>(watched))
            keepOffScreen(dialog);
    }
    return QWidget::eventFilter(watched, event);
}

// Sent before the window is mapped: the dialog never reaches the screen, and
// it is cancelled as soon as its caller's loop runs.
void HtmlViewer::keepOffScreen(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DontShowOnScreen);
    if (!mDialogs.contains(dialog)) {
        mDialogs.append(dialog);
        // A widget says it is destroyed before its guards are cleared.
        connect(dialog, &QObject::destroyed, this, [this](QObject *gone) {
            mDialogs.removeIf([gone](const QPointer<QDialog> &open) {
                return open.isNull() || static_cast<QObject *>(open.data()) == gone;
            });
            if (!hasOpenDialog())
                emit dialogsGone();
        });
        SystemLog::write(SystemLog::Level::Warning,
                         QStringLiteral("The web view opened a dialog (%1); it is cancelled")
                             .arg(QLatin1String(dialog->metaObject()->className())));
    }
    QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}

void HtmlViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    mView->setGeometry(0, 0, event->size().width(), event->size().height());
}
