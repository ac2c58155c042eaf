#include "XKeys.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <xcb/xcb.h>

namespace {

struct Xcb
{
    void *lib = nullptr;
    xcb_connection_t *conn = nullptr;
    xcb_window_t root = 0;
    xcb_keycode_t escape = 9, right = 114; // the server's usual codes, refined below

    decltype(&xcb_get_input_focus) getInputFocus = nullptr;
    decltype(&xcb_get_input_focus_reply) getInputFocusReply = nullptr;
    decltype(&xcb_send_event) sendEvent = nullptr;
    decltype(&xcb_flush) flush = nullptr;

    bool load()
    {
        if (conn)
            return true;
        lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return false;
        auto connect = reinterpret_cast<decltype(&xcb_connect)>(dlsym(lib, "xcb_connect"));
        auto connectionHasError = reinterpret_cast<decltype(&xcb_connection_has_error)>(dlsym(lib, "xcb_connection_has_error"));
        auto getSetup = reinterpret_cast<decltype(&xcb_get_setup)>(dlsym(lib, "xcb_get_setup"));
        auto rootsIterator = reinterpret_cast<decltype(&xcb_setup_roots_iterator)>(dlsym(lib, "xcb_setup_roots_iterator"));
        auto getKeyboardMapping = reinterpret_cast<decltype(&xcb_get_keyboard_mapping)>(dlsym(lib, "xcb_get_keyboard_mapping"));
        auto getKeyboardMappingReply =
            reinterpret_cast<decltype(&xcb_get_keyboard_mapping_reply)>(dlsym(lib, "xcb_get_keyboard_mapping_reply"));
        auto keysyms = reinterpret_cast<decltype(&xcb_get_keyboard_mapping_keysyms)>(dlsym(lib, "xcb_get_keyboard_mapping_keysyms"));
        getInputFocus = reinterpret_cast<decltype(getInputFocus)>(dlsym(lib, "xcb_get_input_focus"));
        getInputFocusReply = reinterpret_cast<decltype(getInputFocusReply)>(dlsym(lib, "xcb_get_input_focus_reply"));
        sendEvent = reinterpret_cast<decltype(sendEvent)>(dlsym(lib, "xcb_send_event"));
        flush = reinterpret_cast<decltype(flush)>(dlsym(lib, "xcb_flush"));
        if (!connect || !connectionHasError || !getSetup || !rootsIterator || !getKeyboardMapping ||
            !getKeyboardMappingReply || !keysyms || !getInputFocus || !getInputFocusReply || !sendEvent || !flush)
            return false;
        xcb_connection_t *c = connect(nullptr, nullptr);
        if (!c || connectionHasError(c))
            return false;
        const xcb_setup_t *setup = getSetup(c);
        root = rootsIterator(setup).data->root;
        // Look the two keys up in the server's keyboard map.
        const xcb_keycode_t first = setup->min_keycode;
        const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
        if (auto *map = getKeyboardMappingReply(c, getKeyboardMapping(c, first, count), nullptr)) {
            const xcb_keysym_t *syms = keysyms(map);
            for (int i = 0; i < count; ++i) {
                for (int j = 0; j < map->keysyms_per_keycode; ++j) {
                    xcb_keysym_t sym = syms[i * map->keysyms_per_keycode + j];
                    if (sym == 0xff1b)
                        escape = xcb_keycode_t(first + i);
                    else if (sym == 0xff53)
                        right = xcb_keycode_t(first + i);
                }
            }
            std::free(map);
        }
        conn = c;
        return true;
    }

    bool send(XKeys::Key key, bool down)
    {
        if (!load())
            return false;
        xcb_window_t focus = 0;
        if (auto *reply = getInputFocusReply(conn, getInputFocus(conn), nullptr)) {
            focus = reply->focus;
            std::free(reply);
        }
        if (focus == 0 || focus == 1) // none, or pointer root
            return false;
        xcb_key_press_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        event.detail = key == XKeys::Escape ? escape : right;
        event.time = XCB_CURRENT_TIME;
        event.root = root;
        event.event = focus;
        event.child = XCB_NONE;
        event.same_screen = 1;
        sendEvent(conn, 0, focus, down ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                  reinterpret_cast<const char *>(&event));
        flush(conn);
        return true;
    }
};

Xcb &xcb()
{
    static Xcb instance;
    return instance;
}

} // namespace

bool XKeys::available() { return xcb().load(); }
bool XKeys::press(Key key) { return xcb().send(key, true); }
bool XKeys::release(Key key) { return xcb().send(key, false); }
