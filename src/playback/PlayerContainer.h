#pragma once

#include <QWidget>

// What every player container shares: a black surface that a window takes in
// with EmbedWithin and that ends with Close. A container that ends "closes
// itself": it stops its timers and player, leaves the screen and is deleted
// later (never inside its own running handler); closing it again does
// nothing.
class PlayerContainer : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerContainer(QWidget *parent = nullptr);
    ~PlayerContainer() override;

    // Places the container into the window at that rectangle (in the window's
    // coordinates; a width or height of -1 keeps the current one) and opens it.
    void EmbedWithin(QWidget *window, int left, int top, int width = -1, int height = -1);
    void Close();
    bool isClosed() const { return mClosed; }

    // Containers alive now (closed ones count until they are deleted).
    static int liveCount();

signals:
    // The segment ended. The holder closes the container it holds of this
    // kind, lets go of it when clearHolder is true, and (in the backdrop) asks
    // for the next step.
    void segmentEnded(bool clearHolder);
    // Raised once, as the container closes.
    void closed();

protected:
    // The container's Open event, raised by EmbedWithin.
    virtual void Event_Open() {}
    // Work of the subclass when it closes: stop its timers and player.
    virtual void Event_Closing() {}
    // The last step of Close: the container is deleted later, once control is
    // back in the event loop that runs now. A subclass whose parts may have
    // started an event loop of their own waits until that loop has ended.
    virtual void deleteWhenIdle() { deleteLater(); }
    bool eventFilter(QObject *watched, QEvent *event) override;
    // QWidget::close() on a container is its Close().
    void closeEvent(QCloseEvent *event) override;

private:
    bool mClosed = false;
    bool mOpened = false;
};
