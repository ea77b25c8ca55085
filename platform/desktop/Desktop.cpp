/*
 * Raises a window by a chain of mostly synchronous X requests over one connection, which lives as
 * long as the ActivateProcessWindow call. That function learns from the root window whether a
 * manager runs, collects candidate windows, lets WindowOf pick one, then hands it to AskManager or
 * RaiseAndFocus. A lookup that fails along the way reads as an empty value, so it ends in a "not
 * found" reason; only the final step reports an X error code.
 */
#include "platform/desktop/Desktop.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/XcbReply.h"

namespace {

class Display {
public:
  // xcb_connect returns a connection object even on failure, so the state is asked through Ok()
  // and the destructor disconnects in either case.
  explicit Display(const char* name) : c_(xcb_connect(name, &screen_)) {}
  ~Display() { xcb_disconnect(c_); }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  bool Ok() const { return !xcb_connection_has_error(c_); }
  xcb_connection_t* operator*() const { return c_; }

  // Call only after Ok(), since a failed connection has no setup data. The screen number comes
  // from the display name: ":0.1" gives 1, so the loop advances once.
  xcb_window_t Root() const {
    xcb_screen_iterator_t i = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int n = 0; n < screen_ && i.rem; ++n) xcb_screen_next(&i);
    return i.data->root;
  }

  xcb_atom_t Atom(const char* name) const {
    // The 0 is only_if_exists: an unknown name is created, so XCB_ATOM_NONE comes back only when
    // the request itself fails.
    auto r = OwnReply(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }

  // A property of 32-bit items (cardinals, windows, atoms).
  std::vector<uint32_t> Items(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) const {
    // The length is counted in 4-byte units, so up to 65536 items are read. An absent property has
    // format 0 and gives an empty list.
    auto r = OwnReply(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, 1 << 16), nullptr));
    if (!r || r->format != 32) return {};
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    // The value length is in bytes: 12 bytes make 3 items.
    return {v, v + xcb_get_property_value_length(r.get()) / 4};
  }

  std::string Text(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) const {
    auto r = OwnReply(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, 1 << 12), nullptr));
    if (!r || r->format != 8) return {};
    return {static_cast<const char*>(xcb_get_property_value(r.get())),
            static_cast<size_t>(xcb_get_property_value_length(r.get()))};
  }

  // Whether an EWMH window manager runs: its check window names itself (a
  // manager that ended leaves the root's properties behind).
  bool Managed(xcb_window_t root) const {
    const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> w = Items(root, check, XCB_ATOM_WINDOW);
    // If the check window is gone, its request fails and yields an empty list, which cannot equal
    // the non-empty w.
    return !w.empty() && Items(w[0], check, XCB_ATOM_WINDOW) == w;
  }

  // The windows the window manager lists; with none running, the root's
  // children that are shown.
  std::vector<xcb_window_t> TopLevel(xcb_window_t root, bool managed) const {
    if (managed) return Items(root, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    std::vector<xcb_window_t> list;
    auto tree = OwnReply(xcb_query_tree_reply(c_, xcb_query_tree(c_, root), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      // A child may be destroyed after the tree was read; its reply is then null and it is
      // skipped.
      auto a = OwnReply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr));
      if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) list.push_back(children[i]);
    }
    return list;
  }

  std::string Title(xcb_window_t w) const {
    const std::string utf8 = Text(w, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"));
    return utf8.empty() ? Text(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : utf8;
  }

  // 0: the request was carried out; otherwise the X error code.
  int Check(xcb_void_cookie_t cookie) const {
    // Waits for the server's answer, so the cookie must come from a _checked request; errors of
    // unchecked ones go to the event queue instead.
    auto e = OwnReply(xcb_request_check(c_, cookie));
    return e ? e->error_code : 0;
  }

private:
  // Must stay declared before c_: members initialise in this order, and the 0 would otherwise
  // overwrite the number xcb_connect stored.
  int screen_ = 0;
  xcb_connection_t* c_;
};

// An exact title among the eligible windows wins at once; otherwise the first window of the given
// processes is the fallback. XCB_WINDOW_NONE means no match.
xcb_window_t WindowOf(const Display& d, const std::vector<xcb_window_t>& windows, const std::vector<pid_t>& processes,
                      const std::string& title) {
  const xcb_atom_t pidAtom = d.Atom("_NET_WM_PID");
  xcb_window_t found = XCB_WINDOW_NONE;
  for (xcb_window_t w : windows) {
    const std::vector<uint32_t> pid = d.Items(w, pidAtom, XCB_ATOM_CARDINAL);
    const std::string name = d.Title(w);
    const bool ours = pid.empty() ? name == title
                                  : std::find(processes.begin(), processes.end(), static_cast<pid_t>(pid[0])) !=
                                        processes.end();
    if (!ours) continue;
    if (name == title) return w;
    if (found == XCB_WINDOW_NONE) found = w;
  }
  return found;
}

// Asks the window manager, as a pager does on the user's behalf (source
// 2): a manager that prevents focus stealing honours that.
int AskManager(const Display& d, xcb_window_t root, xcb_window_t w, xcb_atom_t active) {
  // Zeroed so that the unused data words are sent as 0; the server reads a full 32-byte event from
  // here.
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = w;
  e.type = active;
  e.data.data32[0] = 2;
  e.data.data32[1] = XCB_CURRENT_TIME;
  // Success means the server accepted the event, not that the manager has already activated the
  // window.
  return d.Check(xcb_send_event_checked(*d, 0, root,
                                        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                        reinterpret_cast<const char*>(&e)));
}

int RaiseAndFocus(const Display& d, xcb_window_t w) {
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  if (const int error = d.Check(xcb_configure_window_checked(*d, w, XCB_CONFIG_WINDOW_STACK_MODE, &above)))
    return error;
  // A window that is not viewable makes this fail with an X error, though it was already raised.
  return d.Check(xcb_set_input_focus_checked(*d, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME));
}

std::string Environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

WindowActivation ActivateProcessWindow(const std::vector<pid_t>& processes, const std::string& title) {
  // Tested before DISPLAY because Wayland sessions commonly set that too, for X programs running
  // inside them.
  if (!Environment("WAYLAND_DISPLAY").empty())
    return {false, "sessão Wayland: um programa não traz a janela de outro à frente"};
  const std::string name = Environment("DISPLAY");
  if (name.empty()) return {false, "sem tela gráfica (DISPLAY vazio)"};
  const Display d(name.c_str());
  if (!d.Ok()) return {false, "tela " + name + " inacessível"};
  const xcb_window_t root = d.Root();
  const bool managed = d.Managed(root);
  const xcb_window_t w = WindowOf(d, d.TopLevel(root, managed), processes, title);
  if (w == XCB_WINDOW_NONE) return {false, "nenhuma janela do programa na tela " + name};
  const xcb_atom_t active = d.Atom("_NET_ACTIVE_WINDOW");
  // Read only when a manager runs: a finished one may leave its list on the root, and the message
  // would then reach nobody.
  const std::vector<uint32_t> supported =
      managed ? d.Items(root, d.Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM) : std::vector<uint32_t>{};
  const bool manager = std::find(supported.begin(), supported.end(), active) != supported.end();
  if (const int error = manager ? AskManager(d, root, w, active) : RaiseAndFocus(d, w))
    return {false, "a tela " + name + " recusou (erro X " + std::to_string(error) + ")"};
  return {true, ""};
}
