/* Clicks at a point of the X screen and reports how long until a watched rectangle of the screen
   changes: the time the application took to take the click and show its answer.
   Build: cc -O2 -o click_latency click_latency.c -lX11 -lXtst
   Use:   click_latency X Y RX RY RW RH [TIMEOUT_MS]   prints the milliseconds, or "timeout". */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1.0e6;
}

static int differing_pixels (XImage* a, XImage* b)
{
    int n = 0;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x)
            if (XGetPixel (a, x, y) != XGetPixel (b, x, y))
                ++n;
    return n;
}

int main (int argc, char** argv)
{
    if (argc < 7)
    {
        fprintf (stderr, "usage: %s X Y RX RY RW RH [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    const int x = atoi (argv[1]), y = atoi (argv[2]);
    const int rx = atoi (argv[3]), ry = atoi (argv[4]), rw = atoi (argv[5]), rh = atoi (argv[6]);
    const double timeout = argc > 7 ? atof (argv[7]) : 5000.0;

    Display* d = XOpenDisplay (NULL);
    if (d == NULL)
        return 2;
    const Window root = DefaultRootWindow (d);

    /* The pointer rests on the target first, as a hand's does, and the screen settles. */
    XTestFakeMotionEvent (d, -1, x, y, CurrentTime);
    XSync (d, False);
    usleep (400000);
    XImage* before = XGetImage (d, root, rx, ry, (unsigned) rw, (unsigned) rh, AllPlanes, ZPixmap);

    const double t0 = now_ms();
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    XSync (d, False);

    /* A change of a few pixels is the answer; a blinking caret or a meter elsewhere is outside the rectangle. */
    for (;;)
    {
        XImage* after = XGetImage (d, root, rx, ry, (unsigned) rw, (unsigned) rh, AllPlanes, ZPixmap);
        const int changed = differing_pixels (before, after);
        XDestroyImage (after);
        const double elapsed = now_ms() - t0;
        if (changed > 8)
        {
            printf ("%.1f\n", elapsed);
            break;
        }
        if (elapsed > timeout)
        {
            printf ("timeout\n");
            break;
        }
        usleep (1000);
    }
    XDestroyImage (before);
    XCloseDisplay (d);
    return 0;
}
