"""What a screen reader sees of the program, over AT-SPI: run with the test
desktop's environment, so that it reaches the private session bus and the
accessibility bus behind it.

  atspi_probe.py list          prints a JSON list of [window, role, name, actions]
                               for every object of the program's windows
  atspi_probe.py press NAME    does the action "Press" of the push button NAME
  atspi_probe.py menu SECONDS  prints "listening", then, once a menu item takes
                               the focus, a JSON list of [role, name] of its
                               menu's items; exits 1 after SECONDS without one

A popup menu is no child of the program's object (the toolkit lists only its
windows): a screen reader meets it through the focus its items take.
"""

import json
import sys

import pyatspi
from gi.repository import GLib


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "vantorel":
            return app
    return None


def walk(accessible, window, out):
    for child in accessible:
        if child is None:
            continue
        try:
            action = child.queryAction()
            actions = [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            actions = []
        out.append((window or child.name, child.getRoleName(), child.name, actions, child))
        walk(child, window or child.name, out)
    return out


def watch_menu(seconds):
    found = []

    def focused(event):
        item = event.source
        if not event.detail1 or item is None or item.getRoleName() != "menu item":
            return
        found.extend([child.getRoleName(), child.name] for child in item.parent if child)
        pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(focused, "object:state-changed:focused")
    GLib.timeout_add_seconds(seconds, pyatspi.Registry.stop)
    print("listening", flush=True)
    pyatspi.Registry.start()
    print(json.dumps(found), flush=True)
    return 0 if found else 1


def main():
    if sys.argv[1] == "menu":
        return watch_menu(int(sys.argv[2]))
    app = program()
    objects = walk(app, None, []) if app is not None else []
    if sys.argv[1] == "list":
        print(json.dumps([o[:4] for o in objects]))
        return 0
    for _, role, name, actions, child in objects:
        if role == "push button" and name == sys.argv[2] and "Press" in actions:
            child.queryAction().doAction(actions.index("Press"))
            return 0
    print(f"no push button {sys.argv[2]!r} with the action Press", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
