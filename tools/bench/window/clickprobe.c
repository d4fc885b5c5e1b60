/* clickprobe: the command that soundcheck.sh runs to time the key click.
 *
 * Usage: clickprobe PRESSES GAP_MS X Y PROGRAM [ARGS...]
 * Starts PROGRAM (on the X display of $DISPLAY), waits 2 s for it to come up, then presses and
 * releases the left button at screen point (X, Y) with XTest PRESSES times, GAP_MS apart.
 * Prints one line "PRESS <ms>" per press: milliseconds from this program's own start to the
 * moment the press left for the X server (XFlush). soundcheck.sh times the sound bursts from
 * the start of this command, so a burst's onset minus its press time is the click latency
 * (plus the ~1 ms between soundcheck starting the command and this program running).
 * Build: cc -O2 -o clickprobe clickprobe.c -lX11 -lXtst */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
  struct timespec ts = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
  nanosleep(&ts, NULL);
}

int main(int argc, char** argv) {
  const double start = now_ms();
  if (argc < 6) {
    fprintf(stderr, "usage: clickprobe PRESSES GAP_MS X Y PROGRAM [ARGS...]\n");
    return 2;
  }
  const int presses = atoi(argv[1]);
  const double gap = atof(argv[2]);
  const int x = atoi(argv[3]), y = atoi(argv[4]);
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "clickprobe: no X display\n");
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[5], argv + 5);
    _exit(127);
  }
  sleep_ms(2000);
  XTestFakeMotionEvent(dpy, -1, x, y, 0);
  XSync(dpy, False);
  sleep_ms(200);
  for (int i = 0; i < presses; ++i) {
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XFlush(dpy);
    printf("PRESS %.2f\n", now_ms() - start);
    fflush(stdout);
    sleep_ms(60);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XFlush(dpy);
    sleep_ms(gap - 60);
  }
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  XCloseDisplay(dpy);
  return 0;
}
