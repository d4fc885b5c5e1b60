"""Cases that only a real desktop shows (Xvfb + openbox): the Q key on another keyboard
layout, the window's activation as the window manager hands the focus around, a right click
while the left button holds the switch, the switch's tooltip, and where the window manager
puts the about box and the back-side window."""

import re
import time

import harness as h
from harness import Session, check, log
from cases_x11 import red_text_pixels, visible_popups
from registry import case

LABELS = (16, 48, 201, 24)  # the display strip: EMG and Display together


def session(args, **kw):
    return Session(args.binary, args.artifacts, kw.pop("name", "desktop"), **kw)


def frame_extents(s, wid):
    """(left, right, top, bottom) of the frame the window manager draws around a window."""
    def reported():
        out = s.run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], check_rc=False)
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
        return tuple(int(v) for v in m.groups()) if m else None
    return h.wait_for(reported, 3, interval=0.02, what="the frame extents of window 0x%x" % wid)


def outer_rect(s, wid):
    """The window's outer rectangle on the screen, frame included, as openbox has it."""
    x, y, w, hgt = s.window_geometry(wid)
    left, right, top, bottom = frame_extents(s, wid)
    return (x - left, y - top, w + left + right, hgt + top + bottom)


def active_window(s):
    out = s.run(["xdotool", "getactivewindow"], check_rc=False).strip()
    return int(out) if out.isdigit() else None


def wait_active(s, wid, what):
    h.wait_for(lambda: active_window(s) == wid, 5, interval=0.02, what=what)


def menu_command(s, letter):
    """Opens the context menu with the context-menu key and chooses an item by its access
    letter, without touching the pointer (a click would land on the help overlay)."""
    s.keys("Menu")
    h.wait_for(lambda: visible_popups(s), 3, interval=0.02, what="the context menu to open")
    s.keys(letter)
    h.wait_for(lambda: not visible_popups(s), 3, interval=0.02,
               what="the menu to close after choosing \"%s\"" % letter)


def help_in_view(s):
    """True when the help overlay covers the client area."""
    return s.grab_client().mean_diff(h.asset_picture("Help")) < 12


def open_backside(s):
    menu_command(s, "h")
    wins = h.wait_for(lambda: s.find_windows("Kehrseite"), 5, interval=0.02,
                      what="the back-side window \"Die Kehrseite\"")
    wait_active(s, wins[0], "the back-side window to become active")
    return wins[0]


def second_box(s):
    """The program's message box: a window titled "Tastolix" other than the main window."""
    wins = [w for w in s.find_windows("^Tastolix$") if w != s.wid]
    return wins[0] if wins else None


# -------------------------------------------------------------------------------------------
# Q by the layout's letter


@case("quit_q_french_layout")
def quit_q_french_layout(args):
    """On a French layout (setxkbmap fr) the key that types "q" switches off and its release
    ends the program; the key that types "a", where US keyboards have Q, does nothing; the
    digit row keeps its digits."""
    with session(args) as s:
        s.run(["setxkbmap", "-display", s.display, "fr"])
        s.start_program()
        s.move_abs(1000, 750)
        # The digit row: unshifted it types "&", "é", ... on this layout; it still enters digits.
        s.keys("ampersand", "eacute")
        check(s.copy_display() == "12", "the digit row of the French layout did not enter 1, 2")
        s.keys("a")
        time.sleep(0.5)
        check(s.program.poll() is None, "the key that types \"a\" ended the program")
        check(red_text_pixels(s.grab_client(h.DISPLAY)) > 15,
              "the key that types \"a\" blanked the display")
        check(s.copy_display() == "12", "the key that types \"a\" changed the display")
        s.xdotool("keydown", "q")
        h.wait_for(lambda: red_text_pixels(s.grab_client(LABELS)) == 0, 2, interval=0.01,
                   what="the key that types \"q\" to blank the display")
        check(s.program.poll() is None, "the program ended on the Q press, before the release")
        s.xdotool("keyup", "q")
        rc = s.wait_exit(5)
        check(rc == 0, "Q ended the program with status %d" % rc)
