#pragma once

#include <QPointer>
#include <QWidget>
#include <utility>

// The one live instance of a window class. shared<T>() returns it, creating
// and opening (showing) it when none lives; closing the window deletes it, so
// the next call makes a fresh one. existing<T>() never creates.
namespace SharedDetail {
template <class T>
QPointer<T> &slot()
{
    static QPointer<T> instance;
    return instance;
}
} // namespace SharedDetail

template <class T>
T *existing()
{
    return SharedDetail::slot<T>().data();
}

// The arguments go to the constructor when a window is made, and are
// ignored when one lives.
template <class T, class... Args>
T *shared(Args &&...args)
{
    QPointer<T> &instance = SharedDetail::slot<T>();
    if (!instance) {
        T *window = new T(std::forward<Args>(args)...);
        window->setAttribute(Qt::WA_DeleteOnClose);
        instance = window;
        window->show();
    }
    return instance.data();
}
