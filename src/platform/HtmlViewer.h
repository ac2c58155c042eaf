#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>

class QWebEnginePage;
class QWebEngineView;

// An embedded web page (Chromium, through Qt WebEngine) that fills the
// widget. It loads page text with a base file, or a URL, and reports the
// page's title and the start of every document it loads. Its own editing
// commands are offered by the Edit menu items' names for the window to bind.
class HtmlViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HtmlViewer(QWidget *parent = nullptr);
    ~HtmlViewer() override;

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

signals:
    // The page's title changed to this text.
    void TitleChanged(const QString &title);
    // A document begins to load in the viewer, whatever the page.
    void DocumentBegin();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWebEngineView *mView = nullptr;
};
