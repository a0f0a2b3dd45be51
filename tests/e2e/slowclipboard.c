/* A slow clipboard owner: slowclipboard MS TEXT takes the CLIPBOARD
   selection, prints "ready", and answers each request for text MS
   milliseconds after it came (never when MS is negative) with TEXT. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Exit status 2 means wrong arguments, 1 means no display or no ownership. After "ready" the loop
   has no exit, so the process must be killed from outside. */
int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: slowclipboard MS TEXT\n");
        return 2;
    }
    long ms = strtol(argv[1], NULL, 10);
    const char* text = argv[2];
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "slowclipboard: no display\n");
        return 1;
    }
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom plain = XInternAtom(d, "text/plain;charset=utf-8", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    /* XSetSelectionOwner reports no failure, so the owner is read back. The round trip also means
       the server has handled the claim before "ready" is printed. */
    if (XGetSelectionOwner(d, clipboard) != w) {
        fprintf(stderr, "slowclipboard: the clipboard was not taken\n");
        return 1;
    }
    printf("ready\n");
    /* Into a pipe stdout is block buffered; without the flush a caller waiting for "ready" would
       wait forever. */
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionRequest || ms < 0) continue;
        XSelectionRequestEvent* r = &e.xselectionrequest;
        /* The wait blocks the loop: requests that arrive meanwhile stay queued and each gets its
           own full delay. */
        usleep((useconds_t)ms * 1000);
        XEvent n;
        memset(&n, 0, sizeof n);
        n.xselection.type = SelectionNotify;
        n.xselection.requestor = r->requestor;
        n.xselection.selection = r->selection;
        n.xselection.target = r->target;
        n.xselection.time = r->time;
        /* None tells the requestor that the conversion was refused; it stays for targets other
           than the three text ones, TARGETS included. */
        n.xselection.property = None;
        if (r->target == utf8 || r->target == plain || r->target == XA_STRING) {
            /* Old clients may name no property; by convention the target atom then serves as its
               name. */
            Atom property = r->property != None ? r->property : r->target;
            XChangeProperty(d, r->requestor, property, r->target, 8, PropModeReplace,
                            (const unsigned char*)text, (int)strlen(text));
            n.xselection.property = property;
        }
        XSendEvent(d, r->requestor, False, 0, &n);
        XFlush(d);
    }
}
