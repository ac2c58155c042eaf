/*
 * Base of the player containers: a black, unfocusable widget counted while it exists, embedded
 * with EmbedWithin and ended once with Close. While embedded, it filters its window's resize
 * events to grow and shrink with it.
 */
#include "PlayerContainer.h"

#include <QCloseEvent>
#include <QEvent>
#include <QResizeEvent>

namespace {
int gLive = 0;
}

PlayerContainer::PlayerContainer(QWidget *parent) : QWidget(parent)
{
    ++gLive;
    resize(80, 80);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setFocusPolicy(Qt::NoFocus);
}

PlayerContainer::~PlayerContainer() { --gLive; }

int PlayerContainer::liveCount() { return gLive; }

void PlayerContainer::EmbedWithin(QWidget *window, int left, int top, int width, int height)
{
    if (mClosed || !window)
        return;
    // The filter moves from the old parent to the new one, so only the current window's resizes
    // reach eventFilter.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    setParent(window);
    // Locked to all four sides: the container grows and shrinks with the window.
    window->installEventFilter(this);
    setGeometry(left, top, width < 0 ? this->width() : width, height < 0 ? this->height() : height);
    show();
    raise();
    // Event_Open runs on the first embedding only; a later embedding just moves the container.
    if (!mOpened) {
        mOpened = true;
        Event_Open();
    }
}

void PlayerContainer::Close()
{
    if (mClosed)
        return;
    mClosed = true;
    Event_Closing();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    emit closed();
    deleteWhenIdle();
}

bool PlayerContainer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !mClosed) {
        auto *resize = static_cast<QResizeEvent *>(event);
        // The container changes by the window's difference, not to its size: a window going from
        // 800x600 to 1000x700 turns a 1920x1080 container into 2120x1180. An invalid old size
        // changes nothing.
        if (resize->oldSize().isValid()) {
            QSize delta = resize->size() - resize->oldSize();
            this->resize(qMax(0, width() + delta.width()), qMax(0, height() + delta.height()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerContainer::closeEvent(QCloseEvent *event)
{
    Close();
    event->accept();
}
