#!/usr/bin/python3
"""The real window on an accessibility bus, as a screen reader meets it: after each kind of step
(keys, typing, the tee page's two navigators, a schedule choice, F4) exactly one notification
appears, carrying the new size; turning to a page names its sizes; the keypad's Page Down is
left alone; a copy from a cell's menu, opened with the Menu key, is confirmed. Orca 43 speaks a notification
as it appears, wherever the focus is.

usage: atspi_steps.py PROGRAM PIPE_MDB JIS_FOLDER
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as e:
    print("no AT-SPI bindings:", e)
    sys.exit(77)

program, database, jis = (os.path.abspath(a) for a in sys.argv[1:4])


def sizes(table):
    """The sizes of a table as they are spoken: "8A 1/4B"."""
    with open(os.path.join(jis, table + ".csv"), encoding="utf-8") as f:
        return ["%sA %sB" % (row["Ａ"], row["Ｂ"]) for row in csv.DictReader(f)]


pipes, tees, reducing = sizes("パイプ"), sizes("同径チー"), sizes("異径チー")
heard = []


def on_showing(event):
    try:
        if event.detail1 == 1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
            heard.append(event.source.get_name())
    except GLib.Error:
        pass


listener = Atspi.EventListener.new(on_showing)
listener.register("object:state-changed:showing")


def pump(seconds):
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


KEYSYMS = {"Next": 0xFF56, "Home": 0xFF50, "End": 0xFF57, "Right": 0xFF53, "Left": 0xFF51,
           "Down": 0xFF54, "Tab": 0xFF09, "F4": 0xFFC1, "KP_Next": 0xFF9B, "Menu": 0xFF67,
           "Return": 0xFF0D}
MODIFIERS = {"Shift": 1, "Control": 4}  # X11 modifier masks


def keysym(name):
    return KEYSYMS.get(name) or ord(name)


def key(name):
    """Presses and releases a key through the accessibility registry, with modifiers as in
    "Shift+Next"."""
    *mods, last = name.split("+")
    mask = sum(MODIFIERS[m] for m in mods)
    if mask:
        Atspi.generate_keyboard_event(mask, None, Atspi.KeySynthType.LOCKMODIFIERS)
    Atspi.generate_keyboard_event(keysym(last), None, Atspi.KeySynthType.SYM)
    if mask:
        Atspi.generate_keyboard_event(mask, None, Atspi.KeySynthType.UNLOCKMODIFIERS)


def find(root, role, depth=0):
    if root is None or depth > 12:
        return None
    try:
        if root.get_role() == role:
            return root
        for i in range(root.get_child_count()):
            found = find(root.get_child_at_index(i), role, depth + 1)
            if found:
                return found
    except GLib.Error:
        return None
    return None


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app and app.get_name() == "Pipe":
                return app
        except GLib.Error:
            pass
    return None


failures = []


def check(what, expected, action):
    heard.clear()
    action()
    deadline = time.monotonic() + 5
    while not heard and time.monotonic() < deadline:
        pump(0.05)
    pump(0.6)  # anything said twice comes now
    if expected is None:
        ok = not heard
    elif isinstance(expected, str):
        ok = heard == [expected]
    else:
        ok = len(heard) == 1 and expected(heard[0])
    print("%-28s heard %s" % (what, heard))
    if not ok:
        failures.append("%s: heard %r, expected %r" % (what, heard, expected))


folder = tempfile.mkdtemp()
shutil.copy(database, os.path.join(folder, "pipe.mdb"))
env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LANG="C.UTF-8")
window = subprocess.Popen([program], cwd=folder, env=env)
try:
    app = None
    deadline = time.monotonic() + 30
    tabs = None
    while time.monotonic() < deadline:
        pump(0.2)
        app = app or application()
        tabs = find(app, Atspi.Role.PAGE_TAB_LIST) if app else None
        if tabs is not None and tabs.get_name() == "パイプ " + pipes[0]:
            break
    if tabs is None or tabs.get_name() != "パイプ " + pipes[0]:
        print("the window did not come up with its first size: %r" % (tabs.get_name() if tabs else None))
        sys.exit(1)
    # Keys go to the window with the focus: where the window manager came up after the window
    # was mapped, the window asks for it.
    frame = find(app, Atspi.Role.FRAME)
    deadline = time.monotonic() + 20
    while not frame.get_state_set().contains(Atspi.StateType.ACTIVE) and time.monotonic() < deadline:
        try:
            frame.get_component_iface().grab_focus()
        except GLib.Error:
            pass
        pump(0.5)
    if not frame.get_state_set().contains(Atspi.StateType.ACTIVE):
        print("the window never got the focus")
        sys.exit(1)
    pump(0.5)

    check("Page Down", pipes[1], lambda: key("Next"))
    check("Ctrl+End", pipes[-1], lambda: key("Control+End"))
    check("Ctrl+Home", pipes[0], lambda: key("Control+Home"))
    check("keypad Page Down", None, lambda: key("KP_Next"))  # the screen reader's flat review
    check("typing 50", next(s for s in pipes if s.startswith("50A")), lambda: (key("5"), key("0")))
    check("Down onto a cell", None, lambda: key("Down"))
    check("Menu key, Enter", "コピーしました: 50", lambda: (key("Menu"), pump(0.5), key("Return")))
    key("Shift+Tab")
    pump(0.5)
    for _ in range(3):
        key("Right")
    pump(0.5)
    name = tabs.get_name()
    if name != "チー・異径チー 同径チー %s 異径チー %s" % (tees[0], reducing[0]):
        failures.append("tee page tab: %r" % name)
    check("tee page Page Down", "同径チー " + tees[1], lambda: key("Next"))
    check("tee page Shift+Page Down", "異径チー " + reducing[1], lambda: key("Shift+Next"))
    for _ in range(3):
        key("Left")
    pump(0.5)
    key("Tab")
    pump(0.5)
    check("schedule with Down", lambda said: said.startswith("Sch 10、SUS-TP 内径 Da "), lambda: key("Down"))
    check("F4", "常に手前表示 ON", lambda: key("F4"))
finally:
    window.terminate()
    window.wait(10)
    shutil.rmtree(folder, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
