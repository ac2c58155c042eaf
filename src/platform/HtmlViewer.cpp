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

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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

    // The program itself loads the next document into the main frame (page
    // text or an address); an address also gives the origin the main frame
    // may go on to.
    void expectOwnLoad(const QUrl &address)
    {
        mOwnLoad = true;
        if (!address.isEmpty())
            mOrigin = address;
    }

protected:
    bool acceptNavigationRequest(const QUrl &target, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && type == NavigationTypeTyped && mOwnLoad) {
            // What LoadPage or LoadURL asked for: nothing the page's script
            // starts is of this type.
            mOwnLoad = false;
            return true;
        }
        if (isMainFrame ? sameOrigin(target) : framed(target))
            return true;
        if (!mRefusedNoted) {
            mRefusedNoted = true;
            SystemLog::write(SystemLog::Level::Warning,
                             QStringLiteral("The web page at %1 tried to open %2 in %3; it is refused")
                                 .arg(url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo),
                                      target.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemovePath),
                                      isMainFrame ? QStringLiteral("the viewer") : QStringLiteral("a frame")));
        }
        return false;
    }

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
    // https on the host and port of the address the program loaded.
    bool sameOrigin(const QUrl &url) const
    {
        return url.scheme() == QLatin1String("https") && !mOrigin.isEmpty() &&
               mOrigin.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
               url.host().compare(mOrigin.host(), Qt::CaseInsensitive) == 0 && url.port(443) == mOrigin.port(443);
    }
    // A frame inside the page: over https, or one that loads nothing.
    static bool framed(const QUrl &url)
    {
        if (url.scheme() == QLatin1String("https"))
            return !url.host().isEmpty();
        return url.scheme() == QLatin1String("about") &&
               (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc"));
    }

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
    bool mOwnLoad = false;
    QUrl mOrigin;
    bool mRefusedNoted = false;
};

QuietPage *quietPage(QWebEngineView *view) { return static_cast<QuietPage *>(view->page()); }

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
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                SystemLog::write(SystemLog::Level::Warning,
                                 QStringLiteral("The web page's renderer ended (status %1, exit code %2)")
                                     .arg(int(status))
                                     .arg(exitCode));
                emit RendererEnded();
            });
}

void HtmlViewer::prepareProcess()
{
#ifdef Q_OS_LINUX
    if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    SystemLog::write(SystemLog::Level::Warning,
                     QStringLiteral("Running as root: the web pages run without Chromium's sandbox, which does not "
                                    "start as root; run the program as a normal user to keep it"));
#endif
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

void HtmlViewer::LoadPage(const QString &source, const QUrl &base)
{
    quietPage(mView)->expectOwnLoad(QUrl());
    mView->setHtml(source, base);
}

void HtmlViewer::LoadURL(const QUrl &url)
{
    quietPage(mView)->expectOwnLoad(url);
    mView->load(url);
}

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
    // Never modal, however it was opened (exec() or open()), and that first:
    // a shown dialog taken off the screen is shown again at once as a window
    // of its modality, and one counted as modal blocks the input of every
    // other window, even after it is gone.
    dialog->setWindowModality(Qt::NonModal);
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
