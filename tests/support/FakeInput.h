#pragma once

#include <QPoint>
#include <QRect>
#include <QString>


// Input as a person at the keyboard and mouse gives it: real pointer and key
// events injected into the X server (XTest), which reach whichever program's
// window is under the pointer or has the focus, this test's or the real
// program's it started, just as the server delivers a person's. Loaded at
// run time; open() is false where the display or the libraries are missing.
class FakeInput
{
public:
    FakeInput();
    ~FakeInput();
    FakeInput(const FakeInput &) = delete;
    FakeInput &operator=(const FakeInput &) = delete;

    // Connects to an X display (":N"; empty: $DISPLAY).
    bool open(const QString &display = QString());
    void moveTo(QPoint screenPosition);
    void click(QPoint screenPosition);
    // Turns the mouse wheel toward the user (scrolls down) that many notches.
    void scrollDown(QPoint screenPosition, int notches);
    // Types printable ASCII text.
    void type(const QString &text);
    // Presses and releases one key by its X keysym name ("Return", "a"),
    // optionally with Control held.
    void key(const char *keysymName, bool control = false);
    // Presses or lets go of one key, for a key held while the test looks.
    void keyDown(const char *keysymName);
    void keyUp(const char *keysymName);
    // Presses a window's close box: the message a window manager sends then
    // (WM_PROTOCOLS / WM_DELETE_WINDOW) to the X window of that id.
    void closeBox(unsigned long windowId);
    // Waits (bounded) until a top-level window of that title is mapped at
    // that place on the screen: from then on, a click or key sent there
    // reaches it, however long its program takes to read it.
    bool waitForWindow(const QString &title, const QRect &where, int timeoutMs);
    // Waits (bounded) until a top-level window of that title is mapped and
    // gives its place on the screen; a null rectangle when none came.
    QRect windowRect(const QString &title, int timeoutMs = 0);
    // Clicks into the mapped top-level window of that title at a point given
    // from its bottom-right corner (in the window's pixels); false when no
    // such window came within the bound.
    bool clickFromBottomRight(const QString &title, int fromRight, int fromBottom, int timeoutMs = 0);

private:
    struct Api;
    Api *mApi = nullptr;
    void *mDisplay = nullptr;
    void tap(const char *keysymName, bool shift, bool control);
    // The key's code in the server's keyboard map; 0 when it has none.
    unsigned int keycode(const char *keysymName);
    void flush();
    // A mapped top-level window of that title (at that place, unless it is
    // null), within the bound.
    QRect findWindow(const QString &title, const QRect &where, int timeoutMs);
};
