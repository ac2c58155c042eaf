#include "KeyState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>

// The window system tells a program only of key events, so the state is kept
// here from every press and release the application sees.
namespace {

int keyCodeFor(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape:
        return KeyState::Escape;
    case Qt::Key_Right:
        return KeyState::RightArrow;
    default:
        return -1;
    }
}

class KeyTracker : public QObject
{
public:
    using QObject::QObject;
    QSet<int> down;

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
            if (event->type() == QEvent::KeyPress)
                down.insert(code);
            else if (!key->isAutoRepeat()) // a held key repeats as release+press pairs
                down.remove(code);
            break;
        }
        case QEvent::ApplicationDeactivate:
            // Releases that happen while another program has the keyboard never
            // reach us; forget what was held rather than keep it down forever.
            down.clear();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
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
    return tracker() && tracker()->down.contains(key);
}
