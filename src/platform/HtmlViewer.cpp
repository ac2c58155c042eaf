#include "HtmlViewer.h"

#include <QApplication>
#include <QResizeEvent>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

HtmlViewer::HtmlViewer(QWidget *parent) : QWidget(parent), mView(new QWebEngineView(this))
{
    mView->setGeometry(rect());
    // The page's title as the page reports it, in order (title() may move on first).
    connect(mView, &QWebEngineView::titleChanged, this, &HtmlViewer::TitleChanged);
    connect(mView, &QWebEngineView::loadStarted, this, &HtmlViewer::DocumentBegin);
}

// The view and its page go with the widget; the page's renderer process
// ends once no page uses it.
HtmlViewer::~HtmlViewer() = default;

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

void HtmlViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    mView->setGeometry(0, 0, event->size().width(), event->size().height());
}
