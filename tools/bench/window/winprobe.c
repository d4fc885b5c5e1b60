// SPDX-FileCopyrightText: 2026 The Tastolix developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

/* winprobe: measures a window program from outside, on the X display of $DISPLAY, the way a
 * user meets it. Starts the program itself (fork and exec) and ends it with SIGTERM.
 *
 *   winprobe start [--settle MS] -- CMD...
 *       exec to the map of the first top-level window (MAP_MS), exec to its first paint that
 *       is not one flat colour (PAINT_MS), and the peak and current resident memory MS
 *       milliseconds after that paint (HWM_KB, RSS_KB; default 1000).
 *   winprobe keys --rect X,Y,W,H --keys K1,K2,... --presses N -- CMD...
 *       N key presses through XTest, the keys taken in turn (X keysym names); for each, the
 *       time from the press to the first change of the pixels in the rectangle of the window
 *       (KEY_MS, "none" if nothing changed within a second).
 *   winprobe sound --source NAME --keys K1,... --presses N --gap MS [--rest MS] -- CMD...
 *       records the PulseAudio source NAME (a null sink's monitor) while it presses the keys
 *       N times, GAP_MS apart, each press after REST_MS of silence if given; for each press,
 *       the time to the start of its sound (ONSET_MS, "none" if none within a second). The
 *       sound's time is when the server mixed it into the sink, known to a few milliseconds,
 *       so a prompt sound can come out a little before its press. WINPROBE_DEBUG=1 lists the
 *       presses and the sound starts found on standard error.
 *
 * The program's window gets the keys as the window under the pointer: the probe moves the
 * pointer into it; the display must have no window manager. Times are CLOCK_MONOTONIC.
 * Build: cc -O2 -o winprobe winprobe.c -lX11 -lXext -lXdamage -lXfixes -lXtst
 *        -lpulse-simple -lpulse -lpthread */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <pthread.h>
#include <pulse/simple.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
  struct timespec ts = {(time_t)(ms / 1000),
                        (long)((ms - (double)(time_t)(ms / 1000) * 1000) * 1e6)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

static pid_t child; /* the program under test, 0 when none */

/* Ends the program under test too: left running, it would keep the caller's output pipe open. */
static void fail(const char* what) {
  fprintf(stderr, "winprobe: %s\n", what);
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
  }
  exit(2);
}

/* ---- the program under test ---- */

static Display* dpy;
static int damage_event, damage_error;
static Window win;
static int win_w, win_h;
static Damage damage;
static double t_exec;

/* Waits up to ms for X events; handles them all. Returns 1 if any damage was reported. */
static int pump(double ms, Window* mapped) {
  int damaged = 0;
  if (!XPending(dpy)) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(dpy), &fds);
    struct timeval tv = {(time_t)(ms / 1000),
                         (suseconds_t)((ms - (double)(long)(ms / 1000) * 1000) * 1000)};
    select(ConnectionNumber(dpy) + 1, &fds, NULL, NULL, &tv);
  }
  while (XPending(dpy)) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == MapNotify && mapped && !*mapped) {
      XWindowAttributes a;
      if (XGetWindowAttributes(dpy, ev.xmap.window, &a) && a.width > 1 && a.height > 1 &&
          !a.override_redirect)
        *mapped = ev.xmap.window;
    } else if (ev.type == damage_event + XDamageNotify) {
      damaged = 1;
    }
  }
  return damaged;
}

/* The window's pixels in a rectangle (caller frees), or NULL. */
static XImage* grab(int x, int y, int w, int h) {
  return XGetImage(dpy, win, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
}

static int uniform(XImage* img) {
  const unsigned long first = XGetPixel(img, 0, 0);
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x)
      if (XGetPixel(img, x, y) != first) return 0;
  return 1;
}

static int same(XImage* a, XImage* b) {
  for (int y = 0; y < a->height; ++y)
    for (int x = 0; x < a->width; ++x)
      if (XGetPixel(a, x, y) != XGetPixel(b, x, y)) return 0;
  return 1;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

/* Starts the program and waits for its window's map and first real paint. */
static void start_program(char** cmd, double* map_ms, double* paint_ms) {
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
  t_exec = now_ms();
  child = fork();
  if (child == 0) {
    execvp(cmd[0], cmd);
    _exit(127);
  }
  Window mapped = 0;
  while (!mapped) {
    pump(5, &mapped);
    if (now_ms() - t_exec > 30000 || waitpid(child, NULL, WNOHANG) == child)
      fail("the program showed no window");
  }
  *map_ms = now_ms() - t_exec;
  win = mapped;
  XWindowAttributes a;
  XGetWindowAttributes(dpy, win, &a);
  win_w = a.width;
  win_h = a.height;
  damage = XDamageCreate(dpy, win, XDamageReportNonEmpty);
  XSync(dpy, False);
  for (;;) {
    XImage* img = grab(0, 0, win_w, win_h);
    const int painted = img && !uniform(img);
    if (img) XDestroyImage(img);
    if (painted) break;
    XDamageSubtract(dpy, damage, None, None);
    pump(5, NULL);
    if (now_ms() - t_exec > 30000) fail("the window was never painted");
  }
  *paint_ms = now_ms() - t_exec;
  /* The pointer in the window: without a window manager the keys go to the window under it. */
  Window dummy;
  int rx, ry;
  XTranslateCoordinates(dpy, win, DefaultRootWindow(dpy), win_w / 2, win_h / 2, &rx, &ry, &dummy);
  XTestFakeMotionEvent(dpy, -1, rx, ry, 0);
  XSync(dpy, False);
}

static void stop_program(void) {
  if (child > 0) {
    kill(child, SIGTERM);
    for (int i = 0; i < 200 && waitpid(child, NULL, WNOHANG) != child; ++i) sleep_ms(10);
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
    child = 0;
  }
}

static long status_kb(const char* field) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)child);
  FILE* f = fopen(path, "r");
  long kb = -1;
  if (!f) return -1;
  while (fgets(line, sizeof line, f))
    if (strncmp(line, field, strlen(field)) == 0) kb = atol(line + strlen(field) + 1);
  fclose(f);
  return kb;
}

/* ---- keys ---- */

static KeyCode keycodes[32];
static int nkeys;

static void parse_keys(char* list) {
  for (char* k = strtok(list, ","); k && nkeys < 32; k = strtok(NULL, ",")) {
    const KeySym sym = XStringToKeysym(k);
    if (sym == NoSymbol) fail("unknown key name");
    keycodes[nkeys++] = XKeysymToKeycode(dpy, sym);
  }
  if (!nkeys) fail("no keys");
}

static double press(int i, double hold_ms) {
  const double t = now_ms();
  XTestFakeKeyEvent(dpy, keycodes[i % nkeys], True, 0);
  XFlush(dpy);
  if (hold_ms > 0) {
    sleep_ms(hold_ms);
    XTestFakeKeyEvent(dpy, keycodes[i % nkeys], False, 0);
    XFlush(dpy);
  }
  return t;
}

static void release(int i) {
  XTestFakeKeyEvent(dpy, keycodes[i % nkeys], False, 0);
  XFlush(dpy);
}

/* ---- recording ---- */

enum { kRate = 44100, kChunk = 128 };
static pa_simple* rec;
static short* samples; /* left channel */
static size_t nsamples, capacity;
static double origin = 1e300; /* monotonic ms of sample 0: the lower envelope of arrival times */
static volatile int recording = 1;
static pthread_mutex_t rec_lock = PTHREAD_MUTEX_INITIALIZER;

static void* record(void* arg) {
  (void)arg;
  short buf[kChunk * 2];
  while (recording) {
    int err;
    if (pa_simple_read(rec, buf, sizeof buf, &err) < 0) break;
    const double t = now_ms();
    pthread_mutex_lock(&rec_lock);
    if (nsamples + kChunk > capacity) {
      capacity = capacity ? capacity * 2 : (size_t)kRate * 60;
      samples = realloc(samples, capacity * sizeof *samples);
    }
    for (int i = 0; i < kChunk; ++i) samples[nsamples++] = buf[2 * i];
    /* the chunk's last sample was made no later than it arrived */
    const double o = t - (double)nsamples * 1000.0 / kRate;
    if (o < origin) origin = o;
    pthread_mutex_unlock(&rec_lock);
  }
  return NULL;
}

/* How far a sound's time may come out before its press: the sample clock is known to a few
 * milliseconds only (up to 7 ms early seen), and the server mixes a new sound in at once (it
 * rewinds its buffer), so a prompt sound starts right at its press. */
static const double kClockSlack = 10.0;

/* Sound starts: a sample above the threshold after at least 4 ms below it. */
static size_t onsets(double* at, size_t max, int threshold) {
  const size_t quiet = kRate * 4 / 1000;
  size_t n = 0, below = quiet;
  for (size_t i = 0; i < nsamples && n < max; ++i) {
    if (abs(samples[i]) > threshold) {
      if (below >= quiet) at[n++] = origin + (double)i * 1000.0 / kRate;
      below = 0;
    } else {
      ++below;
    }
  }
  return n;
}

/* ---- modes ---- */

static int usage(void) {
  fputs(
      "usage: winprobe start [--settle MS] -- CMD...\n"
      "       winprobe keys --rect X,Y,W,H --keys K,... --presses N -- CMD...\n"
      "       winprobe sound --source NAME --keys K,... --presses N --gap MS [--rest MS] -- "
      "CMD...\n",
      stderr);
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* mode = argv[1];
  double settle = 1000, gap = 400, rest = 0;
  int rect[4] = {0, 0, 0, 0}, presses = 10;
  char* keys = NULL;
  const char* source = NULL;
  int i = 2;
  for (; i < argc && strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) return usage();
    const char* opt = argv[i];
    char* val = argv[i + 1];
    if (!strcmp(opt, "--settle"))
      settle = atof(val);
    else if (!strcmp(opt, "--rect"))
      sscanf(val, "%d,%d,%d,%d", &rect[0], &rect[1], &rect[2], &rect[3]);
    else if (!strcmp(opt, "--keys"))
      keys = val;
    else if (!strcmp(opt, "--presses"))
      presses = atoi(val);
    else if (!strcmp(opt, "--gap"))
      gap = atof(val);
    else if (!strcmp(opt, "--rest"))
      rest = atof(val);
    else if (!strcmp(opt, "--source"))
      source = val;
    else
      return usage();
  }
  if (i + 1 >= argc) return usage();
  char** cmd = argv + i + 1;

  dpy = XOpenDisplay(NULL);
  if (!dpy) fail("no X display");
  if (!XDamageQueryExtension(dpy, &damage_event, &damage_error)) fail("no DAMAGE extension");
  XSetErrorHandler(ignore_errors);
  double map_ms, paint_ms;

  if (!strcmp(mode, "start")) {
    start_program(cmd, &map_ms, &paint_ms);
    const double until = now_ms() + settle;
    while (now_ms() < until) pump(until - now_ms(), NULL);
    printf("MAP_MS %.1f\nPAINT_MS %.1f\nHWM_KB %ld\nRSS_KB %ld\n", map_ms, paint_ms,
           status_kb("VmHWM:"), status_kb("VmRSS:"));
    stop_program();
    return 0;
  }

  if (!strcmp(mode, "keys")) {
    if (!keys || rect[2] <= 0 || rect[3] <= 0) return usage();
    parse_keys(keys);
    start_program(cmd, &map_ms, &paint_ms);
    sleep_ms(500);
    for (int p = 0; p < presses; ++p) {
      pump(0, NULL);
      XImage* before = grab(rect[0], rect[1], rect[2], rect[3]);
      if (!before) fail("cannot read the window's pixels");
      XDamageSubtract(dpy, damage, None, None);
      const double t = press(p, 0);
      double latency = -1;
      while (now_ms() - t < 1000) {
        pump(2, NULL);
        XImage* after = grab(rect[0], rect[1], rect[2], rect[3]);
        const int changed = after && !same(before, after);
        if (after) XDestroyImage(after);
        if (changed) {
          latency = now_ms() - t;
          break;
        }
        XDamageSubtract(dpy, damage, None, None);
      }
      XDestroyImage(before);
      release(p);
      if (latency < 0)
        printf("KEY_MS none\n");
      else
        printf("KEY_MS %.2f\n", latency);
      fflush(stdout);
      sleep_ms(300);
    }
    stop_program();
    return 0;
  }

  if (!strcmp(mode, "sound")) {
    if (!keys || !source) return usage();
    parse_keys(keys);
    const pa_sample_spec format = {PA_SAMPLE_S16LE, kRate, 2};
    const pa_buffer_attr attr = {(uint32_t)-1, (uint32_t)-1, (uint32_t)-1, (uint32_t)-1,
                                 kChunk * 4};
    int err;
    rec = pa_simple_new(NULL, "winprobe", PA_STREAM_RECORD, source, "probe", &format, NULL, &attr,
                        &err);
    if (!rec) fail("cannot record from the sound server");
    pthread_t th;
    pthread_create(&th, NULL, record, NULL);
    sleep_ms(300);
    start_program(cmd, &map_ms, &paint_ms);
    sleep_ms(1500); /* the program's sound output is ready well after its first paint */
    double* pressed = calloc((size_t)presses, sizeof *pressed);
    const double hold = gap < 100 ? gap / 2 : 50;
    for (int p = 0; p < presses; ++p) {
      if (rest > 0) sleep_ms(rest);
      pressed[p] = press(p, hold);
      sleep_ms(gap - hold);
    }
    sleep_ms(800);
    stop_program();
    recording = 0;
    pthread_join(th, NULL);
    pa_simple_free(rec);
    /* Each press takes the first sound start after it that no earlier press took; none within
     * a second counts as no sound. */
    double found[4096];
    const size_t n = onsets(found, 4096, 1000);
    size_t next = 0;
    if (getenv("WINPROBE_DEBUG")) {
      for (int p = 0; p < presses; ++p) fprintf(stderr, "press %.1f\n", pressed[p] - pressed[0]);
      for (size_t k = 0; k < n; ++k) fprintf(stderr, "onset %.1f\n", found[k] - pressed[0]);
    }
    for (int p = 0; p < presses; ++p) {
      while (next < n && found[next] < pressed[p] - kClockSlack) ++next;
      const int heard = next < n && found[next] - pressed[p] < 1000;
      if (heard)
        printf("ONSET_MS %.1f\n", found[next] - pressed[p]);
      else
        printf("ONSET_MS none\n");
      if (heard) ++next;
    }
    return 0;
  }
  return usage();
}
