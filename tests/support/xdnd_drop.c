/* A drag-and-drop source for the end-to-end tests: drops files on the X
 * window under a point, as a file manager does, through the XDND protocol
 * (XdndEnter, XdndPosition, XdndDrop, then the text/uri-list through the
 * XdndSelection selection), since xdotool can move the pointer but cannot
 * drag data.
 *   xdnd_drop X Y FILE...
 * X and Y are root-window coordinates; FILE is an absolute path. Exits 0 once
 * the target sends XdndFinished, 1 on a refusal or a time-out of 10 s, 2 on a
 * usage error. Built for the tests only. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

/* The one connection every helper uses; main opens it before calling any of them. */
static Display* display;
/* Interned in main right after the display opens, before any message is sent or read. */
static Atom xdnd_aware, xdnd_enter, xdnd_position, xdnd_status, xdnd_drop, xdnd_finished, xdnd_leave;
static Atom xdnd_selection, xdnd_action_copy, uri_list;

/* The XDND version the window announces, 0 when it takes no drops. */
static long aware_version(Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = NULL;
    long version = 0;
    /* Asks for one 32-bit item only; a property of another shape leaves the version at 0, and data
       is freed whether or not it matched. */
    if (XGetWindowProperty(display, window, xdnd_aware, 0, 1, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data != NULL && count == 1 && format == 32)
        version = (long)*(unsigned long*)data;
    if (data != NULL)
        XFree(data);
    return version;
}

/* The window under (x, y) that takes drops, walking down from the root. */
static Window drop_target(Window root, int x, int y, long* version)
{
    Window parent = root, child = None;
    int child_x = 0, child_y = 0;
    /* Each pass maps the point from the root into `parent` to find the child holding it, so the
       walk stops at the outermost window that announces XdndAware; `version` is 0 when the walk
       reaches no such window. */
    while (XTranslateCoordinates(display, root, parent, x, y, &child_x, &child_y, &child) && child != None) {
        *version = aware_version(child);
        if (*version > 0)
            return child;
        parent = child;
    }
    return None;
}

static void send_message(Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    /* Format 32 makes data.l five longs, the layout every XDND message uses. */
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    /* With no event mask and no propagation, the event goes to the client that created `target`. */
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

/* "file://" and the path, bytes other than unreserved ones and "/" as %XX. */
static void append_uri(char* list, size_t size, const char* path)
{
    static const char hex[] = "0123456789ABCDEF";
    size_t used = strlen(list);
    const char* prefix = "file://";
    for (const char* p = prefix; *p != '\0' && used + 1 < size; ++p)
        list[used++] = *p;
    /* A path byte is copied only while four bytes remain, room for "%XX" and the terminating NUL;
       a list that fills the buffer is cut off there. */
    for (const unsigned char* p = (const unsigned char*)path; *p != '\0' && used + 4 < size; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
            strchr("/-_.~", *p) != NULL) {
            list[used++] = (char)*p;
        } else {
            list[used++] = '%';
            /* Two hex digits of the byte, e.g. a space (0x20) becomes "%20". */
            list[used++] = hex[*p >> 4];
            list[used++] = hex[*p & 15];
        }
    }
    /* text/uri-list ends each URI with CRLF. */
    if (used + 2 < size) {
        list[used++] = '\r';
        list[used++] = '\n';
    }
    list[used] = '\0';
}

/* Waits up to the deadline for the next event; 0 on a time-out. */
static int next_event(XEvent* event, time_t deadline)
{
    while (!XPending(display)) {
        const time_t now = time(NULL);
        if (now >= deadline)
            return 0;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(display), &readable);
        struct timeval wait = {1, 0};
        /* Waits at most one second at a time, so the deadline is checked once a second; as time()
           counts whole seconds, a time-out comes after 10 to 11 s. */
        select(ConnectionNumber(display) + 1, &readable, NULL, NULL, &wait);
    }
    XNextEvent(display, event);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: xdnd_drop X Y FILE...\n");
        return 2;
    }
    /* atoi does no checking: a coordinate that is not a number becomes 0. */
    const int x = atoi(argv[1]);
    const int y = atoi(argv[2]);
    /* Static, so zero-filled: append_uri's first strlen finds an empty list. */
    static char list[65536];
    for (int i = 3; i < argc; ++i)
        append_uri(list, sizeof list, argv[i]);

    display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xdnd_drop: no X display\n");
        return 1;
    }
    xdnd_aware = XInternAtom(display, "XdndAware", False);
    xdnd_enter = XInternAtom(display, "XdndEnter", False);
    xdnd_position = XInternAtom(display, "XdndPosition", False);
    xdnd_status = XInternAtom(display, "XdndStatus", False);
    xdnd_drop = XInternAtom(display, "XdndDrop", False);
    xdnd_finished = XInternAtom(display, "XdndFinished", False);
    xdnd_leave = XInternAtom(display, "XdndLeave", False);
    xdnd_selection = XInternAtom(display, "XdndSelection", False);
    xdnd_action_copy = XInternAtom(display, "XdndActionCopy", False);
    uri_list = XInternAtom(display, "text/uri-list", False);

    const Window root = DefaultRootWindow(display);
    long version = 0;
    const Window target = drop_target(root, x, y, &version);
    if (target == None) {
        fprintf(stderr, "xdnd_drop: no window at %d,%d takes drops\n", x, y);
        return 1;
    }
    /* The top byte of XdndEnter's second long carries the version this side speaks, never above 5. */
    if (version > 5)
        version = 5;
    /* An unmapped 1x1 window stands for the source in every message and owns the selection the
       target reads the list from. */
    const Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, xdnd_selection, source, CurrentTime);
    if (XGetSelectionOwner(display, xdnd_selection) != source) {
        fprintf(stderr, "xdnd_drop: could not own the XdndSelection selection\n");
        return 1;
    }

    /* Only one type is offered, in the third long; bit 0 of the second stays clear, so the target
       takes the types from the message itself. */
    send_message(target, xdnd_enter, (long)source, version << 24, (long)uri_list, None, None);
    /* The point goes as x in the high 16 bits and y in the low ones: (100, 200) gives 0x006400C8. */
    send_message(target, xdnd_position, (long)source, 0, ((long)x << 16) | y, CurrentTime, (long)xdnd_action_copy);

    const time_t deadline = time(NULL) + 10;
    int dropped = 0;
    XEvent event;
    while (next_event(&event, deadline)) {
        if (event.type == ClientMessage && event.xclient.message_type == xdnd_status && !dropped) {
            /* Bit 0 of the second long is the target's accepted flag. */
            if ((event.xclient.data.l[1] & 1) == 0) {
                send_message(target, xdnd_leave, (long)source, 0, 0, 0, 0);
                fprintf(stderr, "xdnd_drop: the window refuses the drop\n");
                return 1;
            }
            send_message(target, xdnd_drop, (long)source, 0, CurrentTime, 0, 0);
            /* `dropped` makes later XdndStatus messages ignored, so XdndDrop is sent only once. */
            dropped = 1;
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent* request = &event.xselectionrequest;
            XEvent reply;
            memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request->requestor;
            reply.xselection.selection = request->selection;
            reply.xselection.target = request->target;
            reply.xselection.time = request->time;
            /* A request for any target but text/uri-list is answered with property None, a
               refusal. */
            reply.xselection.property = None;
            if (request->target == uri_list) {
                /* A request with no property gets the data on a property named after its target. */
                const Atom property = request->property != None ? request->property : request->target;
                XChangeProperty(display, request->requestor, property, uri_list, 8, PropModeReplace,
                                (const unsigned char*)list, (int)strlen(list));
                reply.xselection.property = property;
            }
            XSendEvent(display, request->requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == xdnd_finished) {
            XCloseDisplay(display);
            return 0;
        }
    }
    /* Names the step that never came: the status before the drop, the finish after it. */
    fprintf(stderr, "xdnd_drop: no %s within 10 s\n", dropped ? "XdndFinished" : "XdndStatus");
    return 1;
}
