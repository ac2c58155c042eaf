/*
 * Drives the X server as a person would: open() loads libX11 and libXtst with dlopen, fills the
 * Api table of function pointers and connects to a display, and every other method goes through
 * that table and that one connection. Pointer and key methods send XTest events and end in
 * flush(), which waits for the server and then pauses so the receiving program can react. Window
 * lookups poll the root window's children for a viewable one with the wanted title, checking the
 * deadline only after each full pass. Every method other than open() calls through the table and
 * the display without checking them, so a successful open() must come first.
 */
#include "FakeInput.h"

#include <QDeadlineTimer>
#include <QThread>
#include <dlfcn.h>

// Types and constants only.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The few Xlib and XTest entry points used, looked up at run time, so the
// tests link against no X library and skip where there is none.
struct FakeInput::Api {
    // Library handles from dlopen, released by the destructor after the display is closed.
    void *x11 = nullptr;
    void *xtst = nullptr;
    // These pointer types take void * where Xlib takes Display *, so mDisplay passes without a
    // cast; the later members use the real Xlib types.
    void *(*openDisplay)(const char *) = nullptr;
    int (*closeDisplay)(void *) = nullptr;
    unsigned long (*stringToKeysym)(const char *) = nullptr;
    unsigned char (*keysymToKeycode)(void *, unsigned long) = nullptr;
    unsigned long (*keycodeToKeysym)(void *, unsigned int, int, int) = nullptr;
    int (*sync)(void *, int) = nullptr;
    int (*fakeMotion)(void *, int, int, int, unsigned long) = nullptr;
    int (*fakeButton)(void *, unsigned int, int, unsigned long) = nullptr;
    int (*fakeKey)(void *, unsigned int, int, unsigned long) = nullptr;
    unsigned long (*internAtom)(void *, const char *, int) = nullptr;
    int (*sendEvent)(void *, unsigned long, int, long, void *) = nullptr;
    Window (*defaultRootWindow)(Display *) = nullptr;
    Status (*queryTree)(Display *, Window, Window *, Window *, Window **, unsigned int *) = nullptr;
    Status (*getWindowAttributes)(Display *, Window, XWindowAttributes *) = nullptr;
    int (*getWindowProperty)(Display *, Window, Atom, long, long, Bool, Atom, Atom *, int *, unsigned long *,
                             unsigned long *, unsigned char **) = nullptr;
    int (*free)(void *) = nullptr;
};

namespace {
// Casts whatever dlsym found under that name to the pointer's type; false when the library has no
// such symbol, which makes open() fail.
template <class F>
bool bind(void *lib, const char *name, F *target)
{
    *target = reinterpret_cast<F>(dlsym(lib, name));
    return *target != nullptr;
}

// The keysym name of one printable ASCII character.
QByteArray keysymName(QChar c)
{
    // ASCII letters and digits are their own keysym names ("a", "Q", "7"); the listed punctuation
    // maps to its keysym name, and anything else gives an empty name, which type() skips.
    if (c.isLetterOrNumber() && c.unicode() < 128)
        return QByteArray(1, char(c.unicode()));
    switch (c.unicode()) {
    case '@': return "at";
    case '.': return "period";
    case '-': return "minus";
    case '_': return "underscore";
    case ' ': return "space";
    case '&': return "ampersand";
    case '=': return "equal";
    case '+': return "plus";
    case '%': return "percent";
    case '!': return "exclam";
    default: return QByteArray();
    }
}
} // namespace

FakeInput::FakeInput() : mApi(new Api) {}

FakeInput::~FakeInput()
{
    // The display is closed first, while libX11, which holds closeDisplay, is still loaded; either
    // handle may be null after a failed open().
    if (mDisplay)
        mApi->closeDisplay(mDisplay);
    if (mApi->xtst)
        dlclose(mApi->xtst);
    if (mApi->x11)
        dlclose(mApi->x11);
    delete mApi;
}

bool FakeInput::open(const QString &display)
{
    // A second call on an open connection does nothing and reports success.
    if (mDisplay)
        return true;
    mApi->x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    mApi->xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    // Handles that did load stay in mApi and are released by the destructor.
    if (!mApi->x11 || !mApi->xtst)
        return false;
    // The && chain stops at the first missing symbol, leaving that pointer and all later ones
    // null.
    bool ok = bind(mApi->x11, "XOpenDisplay", &mApi->openDisplay) && bind(mApi->x11, "XCloseDisplay", &mApi->closeDisplay) &&
              bind(mApi->x11, "XStringToKeysym", &mApi->stringToKeysym) &&
              bind(mApi->x11, "XKeysymToKeycode", &mApi->keysymToKeycode) &&
              bind(mApi->x11, "XkbKeycodeToKeysym", &mApi->keycodeToKeysym) && bind(mApi->x11, "XSync", &mApi->sync) &&
              bind(mApi->xtst, "XTestFakeMotionEvent", &mApi->fakeMotion) &&
              bind(mApi->xtst, "XTestFakeButtonEvent", &mApi->fakeButton) &&
              bind(mApi->xtst, "XTestFakeKeyEvent", &mApi->fakeKey) &&
              bind(mApi->x11, "XInternAtom", &mApi->internAtom) && bind(mApi->x11, "XSendEvent", &mApi->sendEvent) &&
              bind(mApi->x11, "XDefaultRootWindow", &mApi->defaultRootWindow) &&
              bind(mApi->x11, "XQueryTree", &mApi->queryTree) &&
              bind(mApi->x11, "XGetWindowAttributes", &mApi->getWindowAttributes) &&
              bind(mApi->x11, "XGetWindowProperty", &mApi->getWindowProperty) && bind(mApi->x11, "XFree", &mApi->free);
    if (!ok)
        return false;
    const QByteArray name = display.toLocal8Bit();
    // A null name makes XOpenDisplay use $DISPLAY, which is what an empty argument means.
    mDisplay = mApi->openDisplay(name.isEmpty() ? nullptr : name.constData());
    return mDisplay != nullptr;
}

void FakeInput::flush()
{
    // XSync with discard false returns once the server has handled every request sent so far; the
    // 30 ms pause then gives the receiving program time to read the resulting events.
    mApi->sync(mDisplay, 0);
    QThread::msleep(30);
}

void FakeInput::moveTo(QPoint p)
{
    // Screen -1 means the screen the pointer is on; the final 0 asks XTest for no delay.
    mApi->fakeMotion(mDisplay, -1, p.x(), p.y(), 0);
    flush();
}

void FakeInput::click(QPoint p)
{
    moveTo(p);
    // Button 1 is pressed and then released at the point the pointer was just moved to.
    mApi->fakeButton(mDisplay, 1, 1, 0);
    mApi->fakeButton(mDisplay, 1, 0, 0);
    flush();
}

void FakeInput::scrollDown(QPoint p, int notches)
{
    moveTo(p);
    // Each notch is a press and release of button 5, the wheel-down button, flushed one at a time;
    // zero or negative notches only move the pointer.
    for (int i = 0; i < notches; ++i) {
        mApi->fakeButton(mDisplay, 5, 1, 0);
        mApi->fakeButton(mDisplay, 5, 0, 0);
        flush();
    }
}

unsigned int FakeInput::keycode(const char *name)
{
    // XKeysymToKeycode gives 0 for a name with no keysym or no key in the current map, which every
    // caller treats as no key.
    return mApi->keysymToKeycode(mDisplay, mApi->stringToKeysym(name));
}

void FakeInput::tap(const char *name, bool shift, bool control)
{
    // For "A" the code is the key that also carries "a"; that key's level-0 keysym is "a", not
    // "A", so the step below adds Shift.
    const unsigned long keysym = mApi->stringToKeysym(name);
    const unsigned int code = keycode(name);
    // An unknown key is dropped before any modifier goes down, so no modifier is left held.
    if (!code)
        return;
    // A keysym on the shifted level of its key needs Shift.
    shift = shift || mApi->keycodeToKeysym(mDisplay, code, 0, 0) != keysym;
    const unsigned int shiftCode = keycode("Shift_L");
    const unsigned int controlCode = keycode("Control_L");
    // Modifiers go down before the key and come up after it, in reverse order, so the program sees
    // one chord such as Control+Shift+key.
    if (control)
        mApi->fakeKey(mDisplay, controlCode, 1, 0);
    if (shift)
        mApi->fakeKey(mDisplay, shiftCode, 1, 0);
    mApi->fakeKey(mDisplay, code, 1, 0);
    mApi->fakeKey(mDisplay, code, 0, 0);
    if (shift)
        mApi->fakeKey(mDisplay, shiftCode, 0, 0);
    if (control)
        mApi->fakeKey(mDisplay, controlCode, 0, 0);
    flush();
}

void FakeInput::type(const QString &text)
{
    // Characters with no keysym name are skipped; upper-case letters also ask for Shift, which
    // tap() would add anyway from the keyboard map.
    for (QChar c : text) {
        const QByteArray name = keysymName(c);
        if (!name.isEmpty())
            tap(name.constData(), c.isUpper(), false);
    }
}

void FakeInput::key(const char *name, bool control) { tap(name, false, control); }

void FakeInput::keyDown(const char *name)
{
    // Without a code nothing is sent and nothing is flushed; a keyDown() with no matching keyUp()
    // leaves the key held in the server.
    if (const unsigned int code = keycode(name)) {
        mApi->fakeKey(mDisplay, code, 1, 0);
        flush();
    }
}

void FakeInput::keyUp(const char *name)
{
    if (const unsigned int code = keycode(name)) {
        mApi->fakeKey(mDisplay, code, 0, 0);
        flush();
    }
}


void FakeInput::closeBox(unsigned long windowId)
{
    // Zero-initialised, so the serial, the display and the unused data.l slots are all zero.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = windowId;
    // With only_if_exists 0, XInternAtom creates the atom if the server does not have it yet.
    event.xclient.message_type = mApi->internAtom(mDisplay, "WM_PROTOCOLS", 0);
    // Format 32 makes data.l hold the protocol atom and the time, the layout that WM_DELETE_WINDOW
    // clients read.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(mApi->internAtom(mDisplay, "WM_DELETE_WINDOW", 0));
    event.xclient.data.l[1] = CurrentTime;
    // With no propagation and an empty event mask, the event goes to the client that created the
    // window.
    mApi->sendEvent(mDisplay, windowId, 0, 0, &event);
    flush();
}

QRect FakeInput::findWindow(const QString &title, const QRect &where, int timeoutMs)
{
    auto *display = static_cast<Display *>(mDisplay);
    const QByteArray wanted = title.toUtf8();
    // _NET_WM_NAME is tried before WM_NAME; titles are compared as raw bytes against the UTF-8
    // form of the wanted title.
    const Atom names[] = {Atom(mApi->internAtom(mDisplay, "_NET_WM_NAME", 0)), XA_WM_NAME};
    auto titleOf = [&](Window w) {
        for (Atom name : names) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = nullptr;
            // Reads at most 1024 32-bit units of the property and leaves it in place.
            if (mApi->getWindowProperty(display, w, name, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                                        &after, &data) == Success && data) {
                // Only 8-bit properties count as text; any other format gives an empty text, so
                // the next property name is tried.
                const QByteArray text(reinterpret_cast<const char *>(data), format == 8 ? int(count) : 0);
                mApi->free(data);
                if (!text.isEmpty())
                    return text;
            }
        }
        return QByteArray();
    };
    // With timeoutMs 0 the deadline has already passed, so the do-while makes exactly one pass.
    QDeadlineTimer deadline(timeoutMs);
    do {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        QRect found;
        // Only direct children of the root are examined, in the order XQueryTree returns them, and
        // the first match ends the scan.
        if (mApi->queryTree(display, mApi->defaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && found.isNull(); ++i) {
                XWindowAttributes a{};
                // A null where matches any place; otherwise the position and size must equal it
                // exactly.
                if (mApi->getWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                    (where.isNull() || QRect(a.x, a.y, a.width, a.height) == where) && titleOf(children[i]) == wanted)
                    found = QRect(a.x, a.y, a.width, a.height);
            }
            if (children)
                mApi->free(children);
        }
        if (!found.isNull())
            return found;
        // Passes are 50 ms apart; the deadline is checked only after a pass, so a pass that starts
        // just before it still runs to the end.
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return QRect();
}

bool FakeInput::waitForWindow(const QString &title, const QRect &where, int timeoutMs)
{
    return !findWindow(title, where, timeoutMs).isNull();
}

// A null rectangle for where, so a window at any place matches.
QRect FakeInput::windowRect(const QString &title, int timeoutMs) { return findWindow(title, QRect(), timeoutMs); }

bool FakeInput::clickFromBottomRight(const QString &title, int fromRight, int fromBottom, int timeoutMs)
{
    const QRect window = windowRect(title, timeoutMs);
    if (window.isNull())
        return false;
    // Example: a window at (100, 50) of 800 x 600, with fromRight 20 and fromBottom 10, is clicked
    // at (880, 640).
    click(QPoint(window.x() + window.width() - fromRight, window.y() + window.height() - fromBottom));
    return true;
}
