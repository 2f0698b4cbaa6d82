#!/usr/bin/env python3
"""Starts talvoren under Xvfb with the accessibility bridge on, opens every
window (control, result, test, rounds with every tab, statistics, exercises
and the F1 guide) and fails on any focusable control a screen reader would
read without a name, and on a keyboard trap: in each window Tab is pressed
until the focus comes back round, and it must move on every press (a table
that walks its cells on Tab holds the keyboard).

Usage: accessibility_tree_test.py PATH/TO/talvoren
Exit 77 (skipped) where Xvfb, D-Bus or the AT-SPI bridge cannot start.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77

# Cells and entries of tables and lists are items of a control, not controls.
ITEM_ROLES = ("table cell", "list item", "table column header", "table row header", "page tab list",
              "scroll pane", "viewport", "filler", "panel")


def skip(why):
    print(f"SKIP: {why}")
    sys.exit(SKIP)


def outer(program):
    for tool in ("Xvfb", "dbus-run-session", "xdotool"):
        if not shutil.which(tool):
            skip(f"{tool} is not installed (scripts/install-deps.sh installs it)")
    # The Debian bindings belong to the system's Python, which may not be the first on PATH.
    python = next((p for p in (sys.executable, "/usr/bin/python3")
                   if os.path.exists(p) and subprocess.run([p, "-c", "import pyatspi"],
                                                           capture_output=True).returncode == 0), None)
    if python is None:
        skip("python3-pyatspi is not installed (scripts/install-deps.sh installs it)")
    # A private session bus: the accessibility bus is started on it by activation.
    result = subprocess.run(["dbus-run-session", "--", python, __file__, "--inner", program])
    sys.exit(result.returncode)


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        skip("Xvfb did not start")
    return xvfb, ":" + number


def wait_for(what, get, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        value = get()
        if value:
            return value
        time.sleep(0.2)
    return None


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def walk(node):
    yield node
    for child in children(node):
        if child is not None:
            yield from walk(child)


def frame(app, title):
    for child in children(app):
        if child is not None and child.name == title:
            return child
    return None


def find(root, role_name, name):
    for node in walk(root):
        if node.getRoleName() == role_name and node.name == name:
            return node
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return True
    return False


# Roles whose children are items: the walk for the focus stops at them, so a
# table or list counts as one control wherever its current cell is.
CONTAINER_ROLES = ("table", "tree table", "list", "tree", "list box")


def focused_in(window, pyatspi):
    """The focused control of window as (path, description), or None."""
    # States are cached on this side of the bus and this script runs no
    # event loop to hear them change: read them afresh.
    try:
        window.clearCache()
    except Exception:
        pass
    # The current page tab reads as focused wherever the focus is: it counts
    # (as its tab bar) only where nothing else has the focus.
    tab_bar = None
    stack = [(window, ())]
    while stack:
        node, path = stack.pop()
        try:
            role = node.getRoleName()
            if path and node.getState().contains(pyatspi.STATE_FOCUSED):
                if role != "page tab":
                    return path, f"{role} '{node.name}'"
                tab_bar = tab_bar or (path[:-1], f"the tab bar at '{node.name}'")
            if role in CONTAINER_ROLES:
                continue
        except Exception:
            continue
        for i, child in enumerate(children(node)):
            if child is not None:
                stack.append((child, path + (i,)))
    return tab_bar


def tab_walk(title, window, pyatspi, key_to, label=None):
    """Presses Tab in window until the focus comes back round; the problems found."""
    label = label or title
    focusable = sum(1 for n in walk(window) if n.getState().contains(pyatspi.STATE_FOCUSED) or
                    (n.getState().contains(pyatspi.STATE_FOCUSABLE) and n.getRoleName() not in ITEM_ROLES))
    presses = min(2 * focusable + 6, 120)
    key_to(title, "Tab")
    time.sleep(0.2)
    start = wait_for("the focus", lambda: focused_in(window, pyatspi), 5)
    if start is None:
        # A window that is one control (the guide), or lines of text only
        # (the Result Form): nothing to move between.
        print(f"{label}: Tab has no control to move to")
        return []
    seen = [start]
    for _ in range(presses):
        key_to(title, "Tab")
        now = wait_for("the focus to move", lambda: (lambda f: f if f and f[0] != seen[-1][0] else None)(
            focused_in(window, pyatspi)), 2)
        if now is None:
            return [f"{label}: Tab does not leave {seen[-1][1]} (a keyboard trap)"]
        if now[0] == start[0]:
            print(f"{label}: Tab came back round after {len(seen)} controls")
            return []
        seen.append(now)
    return [f"{label}: Tab did not come back round in {presses} presses; last {seen[-1][1]}"]


def nameless(root, pyatspi):
    """Focusable controls without a name, as 'role path (object)'."""
    found = []
    for node in walk(root):
        states = node.getState()
        if not states.contains(pyatspi.STATE_FOCUSABLE):
            continue
        if node.getRoleName() in ITEM_ROLES:
            continue
        if node.name.strip():
            continue
        try:
            labelled = [r for r in node.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
        except Exception:
            labelled = []
        if labelled:
            continue
        attributes = node.getAttributes() if hasattr(node, "getAttributes") else []
        parent = node.parent.name if node.parent is not None else ""
        found.append(f"{node.getRoleName()} in '{parent}' {attributes}")
    return found


def inner(program):
    program = os.path.abspath(program)
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp()
    env = dict(os.environ, DISPLAY=display, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
               QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    os.environ["DISPLAY"] = display
    app_process = subprocess.Popen([program], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
    try:
        import pyatspi
        try:
            desktop = pyatspi.Registry.getDesktop(0)
        except Exception as e:  # no accessibility bus
            skip(f"the AT-SPI bus did not start: {e}")

        def application():
            for app in children(desktop):
                if app is not None and app.name.lower().startswith("talvoren"):
                    return app
            return None

        app = wait_for("the program", application)
        if app is None:
            if app_process.poll() is not None:
                print(f"FAIL: talvoren ended with status {app_process.returncode}")
                return 1
            skip("the program did not appear on the accessibility bus")

        failures = []
        control = wait_for("Control Form", lambda: frame(app, "Control Form"))
        result = wait_for("Result Form", lambda: frame(app, "Result Form"))
        if control is None or result is None:
            print("FAIL: the Control Form and the Result Form should be on the accessibility bus")
            return 1

        test_button = find(control, "push button", "Test")
        if test_button is None or not press(test_button):
            failures.append("the Control Form's Test button offers no press action")
        test = wait_for("Test Form", lambda: frame(app, "Test Form"))
        if test is None:
            failures.append("Test Form did not open")

        def key_to(title, keys):
            wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{title}$"],
                                 env=env, capture_output=True, text=True, timeout=20).stdout.split()
            if wid:
                subprocess.run(["xdotool", "windowfocus", "--sync", wid[0]], env=env, timeout=20)
                subprocess.run(["xdotool", "key", "--clearmodifiers", keys], env=env, timeout=20)

        def key_on_control(keys):
            key_to("Control Form", keys)

        def opened(title, keys):
            key_on_control(keys)
            window = wait_for(title, lambda: frame(app, title))
            if window is None:
                failures.append(f"{title} did not open on {keys}")
            return window

        windows = [("Control Form", control), ("Result Form", result)]
        if test is not None:
            windows.append(("Test Form", test))
        rounds = opened("Rounds", "ctrl+i")
        statistics = opened("Search Statistics", "ctrl+g")
        guide = opened("Talvoren guide", "F1")
        exercises = opened("Exercises", "ctrl+e")
        windows += [(title, w) for title, w in (("Search Statistics", statistics), ("Talvoren guide", guide),
                                                ("Exercises", exercises))
                    if w is not None]

        def check(title, window):
            if not window.name.strip():
                failures.append(f"{title}: the window has no accessible name")
            focusable = sum(1 for n in walk(window) if n.getState().contains(pyatspi.STATE_FOCUSABLE)
                            and n.getRoleName() not in ITEM_ROLES)
            print(f"{title}: {focusable} focusable controls")
            for what in nameless(window, pyatspi):
                entry = f"{title}: focusable {what} has no name"
                if entry not in failures:
                    failures.append(entry)

        for title, window in windows:
            check(title, window)

        if rounds is not None:
            # Every tab in turn, so that whatever a page builds when first shown is walked too.
            tabs = next((n for n in walk(rounds) if n.getRoleName() == "page tab list"), None)
            # The tab bar's scroll arrows are its children too.
            pages = [(i, t) for i, t in enumerate(children(tabs) if tabs is not None else [])
                     if t is not None and t.getRoleName() == "page tab"]
            if len(pages) < 4:
                failures.append(f"rounds window: expected its four tabs, found {len(pages)}")
            for index, page in pages:
                switched = press(page)
                if not switched:
                    try:
                        switched = tabs.querySelection().selectChild(index)
                    except Exception:
                        switched = False
                if not switched:
                    failures.append(f"rounds window: the tab '{page.name}' could not be selected")
                    continue
                time.sleep(0.5)
                check(f"Rounds ({page.name} tab)", rounds)
                windows.append((f"Rounds ({page.name} tab)", rounds))
                failures.extend(tab_walk("Rounds", rounds, pyatspi, key_to, f"Rounds ({page.name} tab)"))

        for title, window in windows:
            if not title.startswith("Rounds"):
                failures.extend(tab_walk(title, window, pyatspi, key_to))

        for f in failures:
            print("FAIL:", f)
        print(f"walked {len(windows)} windows and tabs; {len(failures)} problems")
        return 1 if failures else 0
    finally:
        app_process.kill()
        app_process.wait()
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inner":
        sys.exit(inner(sys.argv[2]))
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    outer(sys.argv[1])
