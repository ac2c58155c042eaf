#include "XKeys.h"

#include <cstdlib>
#include <cstring>
#include <string>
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
    decltype(&xcb_query_tree) queryTree = nullptr;
    decltype(&xcb_query_tree_reply) queryTreeReply = nullptr;
    decltype(&xcb_query_tree_children) treeChildren = nullptr;
    decltype(&xcb_query_tree_children_length) treeChildrenLength = nullptr;
    decltype(&xcb_get_property) getProperty = nullptr;
    decltype(&xcb_get_property_reply) getPropertyReply = nullptr;
    decltype(&xcb_get_property_value) propertyValue = nullptr;
    decltype(&xcb_get_property_value_length) propertyValueLength = nullptr;
    decltype(&xcb_get_geometry) getGeometry = nullptr;
    decltype(&xcb_get_geometry_reply) getGeometryReply = nullptr;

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
        queryTree = reinterpret_cast<decltype(queryTree)>(dlsym(lib, "xcb_query_tree"));
        queryTreeReply = reinterpret_cast<decltype(queryTreeReply)>(dlsym(lib, "xcb_query_tree_reply"));
        treeChildren = reinterpret_cast<decltype(treeChildren)>(dlsym(lib, "xcb_query_tree_children"));
        treeChildrenLength = reinterpret_cast<decltype(treeChildrenLength)>(dlsym(lib, "xcb_query_tree_children_length"));
        getProperty = reinterpret_cast<decltype(getProperty)>(dlsym(lib, "xcb_get_property"));
        getPropertyReply = reinterpret_cast<decltype(getPropertyReply)>(dlsym(lib, "xcb_get_property_reply"));
        propertyValue = reinterpret_cast<decltype(propertyValue)>(dlsym(lib, "xcb_get_property_value"));
        propertyValueLength = reinterpret_cast<decltype(propertyValueLength)>(dlsym(lib, "xcb_get_property_value_length"));
        getGeometry = reinterpret_cast<decltype(getGeometry)>(dlsym(lib, "xcb_get_geometry"));
        getGeometryReply = reinterpret_cast<decltype(getGeometryReply)>(dlsym(lib, "xcb_get_geometry_reply"));
        if (!connect || !connectionHasError || !getSetup || !rootsIterator || !getKeyboardMapping ||
            !getKeyboardMappingReply || !keysyms || !getInputFocus || !getInputFocusReply || !sendEvent || !flush ||
            !queryTree || !queryTreeReply || !treeChildren || !treeChildrenLength || !getProperty || !getPropertyReply ||
            !propertyValue || !propertyValueLength || !getGeometry || !getGeometryReply)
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

    // The top-level window whose title (WM_NAME) is `title`; 0 when there is none.
    xcb_window_t windowTitled(const std::string &title)
    {
        xcb_window_t found = 0;
        auto *tree = queryTreeReply(conn, queryTree(conn, root), nullptr);
        if (!tree)
            return 0;
        const xcb_window_t *children = treeChildren(tree);
        const int count = treeChildrenLength(tree);
        for (int i = 0; i < count && !found; ++i) {
            auto *name = getPropertyReply(conn, getProperty(conn, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
            if (!name)
                continue;
            const std::string text(static_cast<const char *>(propertyValue(name)), size_t(propertyValueLength(name)));
            std::free(name);
            if (text == title)
                found = children[i];
        }
        std::free(tree);
        return found;
    }

    bool clickFromBottomRight(const std::string &title, int fromRight, int fromBottom)
    {
        if (!load())
            return false;
        const xcb_window_t window = windowTitled(title);
        if (!window)
            return false;
        auto *geometry = getGeometryReply(conn, getGeometry(conn, window), nullptr);
        if (!geometry)
            return false;
        const int16_t x = int16_t(geometry->width - fromRight), y = int16_t(geometry->height - fromBottom);
        const int16_t rootX = int16_t(geometry->x + x), rootY = int16_t(geometry->y + y);
        std::free(geometry);
        for (bool down : {true, false}) {
            xcb_button_press_event_t event;
            std::memset(&event, 0, sizeof event);
            event.response_type = down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
            event.detail = 1; // the left button
            event.time = XCB_CURRENT_TIME;
            event.root = root;
            event.event = window;
            event.child = XCB_NONE;
            event.root_x = rootX;
            event.root_y = rootY;
            event.event_x = x;
            event.event_y = y;
            event.state = down ? 0 : XCB_BUTTON_MASK_1;
            event.same_screen = 1;
            sendEvent(conn, 0, window, down ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE,
                      reinterpret_cast<const char *>(&event));
        }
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
bool XKeys::clickFromBottomRight(const char *windowTitle, int fromRight, int fromBottom)
{
    return xcb().clickFromBottomRight(windowTitle, fromRight, fromBottom);
}
