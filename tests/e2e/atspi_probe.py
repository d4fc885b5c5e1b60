#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A screen reader's view of a running program, over the AT-SPI bus of the session
(DBUS_SESSION_BUS_ADDRESS): run by the end-to-end case with Debian's own Python, which has
pyatspi (python3-pyatspi); prints one JSON object on standard output.

usage: atspi_probe.py APP_NAME [BUTTON_NAME ...]

Waits up to 20 s for the application APP_NAME on the registry, lists what its windows hold
(name, role, description, action names, a few levels down), then presses each named button through
its accessibility action, one after the other, and after each press collects for 3 s (or
until the next event calms down) the name and description changes the program announces:
{"children": [...], "presses": [{"button": ..., "done": bool, "events": [[type, source name,
source description, new value], ...]}], "error": text or null}.
"""

import json
import sys
import time

import pyatspi
from gi.repository import GLib

EVENTS = ("object:property-change:accessible-name", "object:property-change:accessible-description")


def pump(seconds, until=None, between=None):
    """Runs the main loop for up to `seconds` (or until until() is true); between() after
    each round of events."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        if between is not None:
            between()
        if until is not None and until():
            return True
        time.sleep(0.01)
    return False


def safe(fn, default=""):
    try:
        return fn()
    except Exception:  # an object that went away while being read
        return default


def find_app(name, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = safe(lambda: desktop.getChildAtIndex(i), None)
            if app is not None and safe(lambda: app.name) == name:
                return app
        pump(0.2)
    return None


def main():
    result = {"children": [], "presses": [], "error": None}
    if len(sys.argv) < 2:
        result["error"] = "no application name given"
        print(json.dumps(result))
        return 2
    app_name, buttons = sys.argv[1], sys.argv[2:]
    events, pending = [], []

    def on_event(event):
        # Only noted here: a call to the program from inside the handler can lose the
        # events that arrive meanwhile. Read once the handler has returned.
        pending.append((event.type, event.source,
                        event.any_data if isinstance(event.any_data, str) else None))

    def take_pending():
        while pending:
            kind, source, value = pending.pop(0)
            name, description = safe(lambda: source.name), safe(lambda: source.description)
            # the new value, where the event carries it as text; else as the source reads now
            if value is None:
                value = name if kind.endswith("accessible-name") else description
            events.append([kind, name, description, value])
        return False
    pyatspi.Registry.registerEventListener(on_event, *EVENTS)

    app = find_app(app_name, 20)
    if app is None:
        result["error"] = "no application named %r on the accessibility bus" % app_name
        print(json.dumps(result))
        return 1
    def descendants(node, depth):
        """The accessible objects under node, depth first: Qt versions differ in the levels
        they put between a window and its widgets."""
        found = []
        for i in range(safe(lambda: node.childCount, 0)):
            child = safe(lambda: node.getChildAtIndex(i), None)
            if child is not None:
                found.append(child)
                if depth > 1:
                    found += descendants(child, depth - 1)
        return found
    nodes = []
    for _ in range(100):
        nodes = [n for n in descendants(app, 4) if safe(lambda: n.getRoleName()) != "frame"]
        if nodes:
            break
        pump(0.1)
    if not nodes:
        result["error"] = "the application %r shows nothing in its windows" % app_name
        print(json.dumps(result))
        return 1
    by_name = {}
    for child in nodes:
        actions = []
        action = safe(lambda: child.queryAction(), None)
        if action is not None:
            actions = [action.getName(k) for k in range(action.nActions)]
        result["children"].append({"name": child.name, "role": child.getRoleName(),
                                    "description": child.description, "actions": actions})
        by_name.setdefault(child.name, (child, action))
    pump(0.5, between=take_pending)
    del events[:]
    for button in buttons:
        child, action = by_name.get(button, (None, None))
        done = False
        if action is not None and action.nActions > 0:
            done = bool(action.doAction(0))
        before = len(events)
        # the first change, then anything that follows it within 300 ms
        pump(3.0, until=lambda: len(events) > before, between=take_pending)
        last = len(events)
        while pump(0.3, until=lambda: len(events) > last, between=take_pending):
            last = len(events)
        result["presses"].append({"button": button, "done": done, "events": events[before:]})
    pyatspi.Registry.deregisterEventListener(on_event, *EVENTS)
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
