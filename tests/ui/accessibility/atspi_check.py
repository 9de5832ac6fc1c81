#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Finds the program's controls over AT-SPI by their names, as a screen reader would, drives
# it to the simulation window and back through accessible actions, and ends it with Exit.
# Usage: atspi_check.py PID (the program's process). Exit status 0 when everything holds.
import sys
import time

import pyatspi
from gi.repository import GLib

TIMEOUT = 20.0
EDIT_NAMES = [
    "Road length (500-5000) :",
    "%age of Buses (0-100%):",
    "%age of Lorries (0-100%) :",
    "Crossing timing (3-10 mins):",
    "Move Cars Forward By (50-200) :",
    "Vary Move Forward By (2-20) :",
]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, flush=True)


def wait_for(what, find):
    end = time.monotonic() + TIMEOUT
    while True:
        found = find()
        if found:
            return found
        if time.monotonic() > end:
            print("FAIL: timed out waiting for", what, flush=True)
            sys.exit(1)
        time.sleep(0.1)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def nodes(root):
    """Every accessible below root, without the cells of tables."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        if node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE):
            continue
        stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))


def find(root, role, name=None):
    return [n for n in nodes(root) if n.getRole() == role and (name is None or n.name == name)]


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def window(app, name):
    for w in find(app, pyatspi.ROLE_FRAME, name):
        if showing(w):
            return w
    return None


def press(node, ends_program=False):
    action = node.queryAction()
    check(action.nActions > 0, f"{node.name!r} offers no action")
    try:
        action.doAction(0)
    except GLib.Error:
        # A program that ends in the action leaves without a reply.
        if not ends_program:
            raise


def one(root, role, name):
    found = find(root, role, name)
    check(len(found) == 1, f"expected one {pyatspi.Accessible.getRoleName(found[0]) if found else role} named {name!r}, found {len(found)}")
    return found[0] if found else None


def main():
    pid = int(sys.argv[1])
    app = wait_for("the program on the accessibility bus", lambda: application(pid))
    main_window = wait_for("the main window", lambda: window(app, "Halvorne Simulation"))

    # Each parameter box is named by its label, exactly as shown, and the label says so.
    texts = [t.name for t in find(main_window, pyatspi.ROLE_TEXT)]
    check(texts and sorted(texts) == sorted(EDIT_NAMES), f"edit boxes named {texts}")
    for label in find(main_window, pyatspi.ROLE_LABEL):
        if label.name not in EDIT_NAMES:
            continue
        targets = [r.getTarget(i) for r in label.getRelationSet()
                   if r.getRelationType() == pyatspi.RELATION_LABEL_FOR for i in range(r.getNTargets())]
        check(any(t.getRole() == pyatspi.ROLE_TEXT and t.name == label.name for t in targets),
              f"label {label.name!r} is not the label of its box")
    one(main_window, pyatspi.ROLE_TABLE, "Demand per hour")

    press(one(main_window, pyatspi.ROLE_MENU_ITEM, "Run Simulation"))
    simulation = wait_for("the simulation window", lambda: window(app, "Simulation"))
    one(simulation, pyatspi.ROLE_TABLE, "Vehicles on the road")
    one(simulation, pyatspi.ROLE_TABLE, "People waiting")
    one(simulation, pyatspi.ROLE_SCROLL_BAR, "Timer Interval :")
    play = one(simulation, pyatspi.ROLE_PUSH_BUTTON, "Play")
    if play:
        binding = play.queryAction().getKeyBinding(0)
        check(binding == "F5", f"Play's key binding is {binding!r}")

    press(one(simulation, pyatspi.ROLE_PUSH_BUTTON, "Close"))
    main_window = wait_for("the main window again", lambda: window(app, "Halvorne Simulation"))
    if failures:
        return 1
    press(one(main_window, pyatspi.ROLE_MENU_ITEM, "Exit"), ends_program=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
