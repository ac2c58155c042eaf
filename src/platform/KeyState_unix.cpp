#include "KeyState_native.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>

// The window system tells a program only of key events, so the state is kept
// here from every press and release the application sees: the keys held now,
// and the presses that no read has seen yet.
namespace {

int keyCodeFor(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape:
        return KeyStateNative::Escape;
    case Qt::Key_Right:
        return KeyStateNative::RightArrow;
    default:
        return -1;
    }
}

// The top-level window an event is on its way through.
QWindow *windowOf(QObject *object)
{
    if (auto *window = qobject_cast<QWindow *>(object))
        return window;
    if (auto *widget = qobject_cast<QWidget *>(object))
        return widget->window()->windowHandle();
    return nullptr;
}

class KeyTracker : public QObject
{
public:
    explicit KeyTracker(QCoreApplication *app) : QObject(app)
    {
        if (auto *gui = qobject_cast<QGuiApplication *>(app))
            connect(gui, &QGuiApplication::focusWindowChanged, this, &KeyTracker::keyboardMoved);
    }

    bool isHeld(int key) const { return held.contains(key); }
    QHash<int, QPointer<QWindow>> held; // each key with the window it was pressed in
    QSet<int> pressed;                  // since the last read of the key

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto *key = static_cast<QKeyEvent *>(event);
            int code = keyCodeFor(key->key());
            if (code < 0)
                break;
            // The filter sees one key event at every object it passes (the
            // window, the widget, its parents): the first one names the window.
            if (event->type() == QEvent::KeyPress) {
                if (!held.contains(code))
                    held.insert(code, windowOf(watched));
                pressed.insert(code);
            } else if (!key->isAutoRepeat()) { // a held key repeats as release+press pairs
                held.remove(code);
            }
            break;
        }
        case QEvent::ApplicationDeactivate:
            // Releases that happen while another program has the keyboard never
            // reach us; forget what was held rather than keep it down forever.
            held.clear();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A key let go after the window it was pressed in lost the keyboard can
    // reach no window of ours (Escape closes the backdrop on its press, and
    // the keyboard may go nowhere): forget the keys held in other windows.
    void keyboardMoved(QWindow *focus)
    {
        for (auto it = held.begin(); it != held.end();) {
            if (it.value() != focus)
                it = held.erase(it);
            else
                ++it;
        }
    }
};

QPointer<KeyTracker> &tracker()
{
    static QPointer<KeyTracker> t;
    return t;
}

} // namespace

void KeyStateNative::startTracking()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (tracker() || !app)
        return;
    tracker() = new KeyTracker(app);
    app->installEventFilter(tracker());
}

bool KeyStateNative::isDown(int key)
{
    if (!tracker())
        return false;
    const bool pressedSinceLastRead = tracker()->pressed.remove(key);
    return pressedSinceLastRead || tracker()->isHeld(key);
}

void KeyStateNative::forgetPresses()
{
    if (tracker())
        tracker()->pressed.clear();
}
