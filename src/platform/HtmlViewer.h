#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QDialog;
class QWebEngineCertificateError;
class QWebEnginePage;
class QWebEngineView;

// An embedded web page (Chromium, through Qt WebEngine) that fills the
// widget. It loads page text with a base file, or a URL, and reports the
// page's title and the start of every document it loads. Its own editing
// commands are offered by the Edit menu items' names for the window to bind.
//
// The page opens nothing of its own over the program: alert, confirm, prompt
// and "leave this page?" are answered at once without a dialog (an alert is
// dismissed, confirm and prompt are cancelled, leaving is allowed), a file
// chooser chooses nothing, new windows and permission requests are refused,
// and any other dialog the web view would show (a colour chooser) is kept
// off the screen and cancelled. A server certificate the web engine does not
// trust is accepted only when its chain validates for the host against the
// program's own trust anchors (the system's plus KESTROVATV_EXTRA_CA_FILE).
//
// The page goes nowhere of its own: the main frame shows only what the
// program loads into it and pages of the same origin (https, host and port)
// as the address it last gave LoadURL; other frames load over https only.
// Nothing else is followed, and no address ever reaches the system's
// handlers (an unknown scheme, mailto:).
class HtmlViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HtmlViewer(QWidget *parent = nullptr);
    ~HtmlViewer() override;

    // Before the application object exists. Chromium's sandbox cannot start
    // in a process running as root on Linux, and the web engine would end
    // the program at its first page: there the renderers run without it,
    // said once in the log. Any other user keeps the sandbox.
    static void prepareProcess();

    // Shows the page text; relative addresses in it resolve against the base
    // (a file's URL).
    void LoadPage(const QString &source, const QUrl &base);
    void LoadURL(const QUrl &url);

    // The Edit menu items the viewer answers: "EditCut", "EditCopy",
    // "EditPaste", "EditSelectAll" and "EditClear".
    static QStringList menuCommands();
    // Runs the named command on the page: cut, copy, paste and select all
    // are handled (true); "EditClear" does nothing and, like every other
    // name, is not handled (false).
    bool MenuCommand(const QString &name);
    // The viewer or a widget inside it has the keyboard.
    bool hasFocusWithin() const;

    // Whether a page may start playing media with sound only after a user
    // gesture (on by default, as in a browser).
    void setPlaybackRequiresUserGesture(bool required);

    QWebEnginePage *page() const;

    // A dialog of the web view is open (its own event loop may be running).
    bool hasOpenDialog() const;

    // Whether the program's own trust anchors vouch for this chain for that
    // host: the error is only that the authority is unknown, and the chain
    // validates against Http::tlsConfiguration()'s CA list.
    static bool trustedByProgram(const QWebEngineCertificateError &error);

signals:
    // The page's title changed to this text.
    void TitleChanged(const QString &title);
    // A document begins to load in the viewer, whatever the page.
    void DocumentBegin();
    // The last open dialog of the web view has gone (its event loop ended).
    void dialogsGone();
    // The page's renderer process ended (killed, crashed): the page shows
    // nothing more and reports nothing until something is loaded again.
    void RendererEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepOffScreen(QDialog *dialog);

    QWebEngineView *mView = nullptr;
    QList<QPointer<QDialog>> mDialogs;
};
