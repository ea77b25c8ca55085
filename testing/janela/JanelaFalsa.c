/* Another program's window on the test's X server: one top-level window
   titled JANELA_FALSA_TITULO (default "Janela falsa") that names its
   process in _NET_WM_PID, unless JANELA_FALSA_SEM_PID is set. It stays
   until it is killed or the server goes away. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <xcb/xcb.h>

static xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), NULL);
  xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
  free(r);
  return a;
}

static void Text(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const char* text) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, strlen(text), text);
}

int main(void) {
  const char* title = getenv("JANELA_FALSA_TITULO");
  if (!title) title = "Janela falsa";
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 40, 40, 400, 200, 1, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  Text(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
  Text(c, w, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), title);
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  Text(c, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
  if (!getenv("JANELA_FALSA_SEM_PID")) {
    const uint32_t pid = (uint32_t)getpid();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  }
  xcb_map_window(c, w);
  xcb_flush(c);
  xcb_generic_event_t* e;
  while ((e = xcb_wait_for_event(c))) free(e);
  xcb_disconnect(c);
  return 0;
}
