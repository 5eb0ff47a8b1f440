#!/usr/bin/python3
"""Reads Kalkulo's window through AT-SPI, as a screen reader would, and prints
one line per finding: "ok ..." or "missing ...". Run under the program's own
X display and D-Bus session; the program must be running (or starting).
Presses "Uporedi smene" through AT-SPI and reads the comparison too."""
import sys
import time

import pyatspi

APP = sys.argv[1] if len(sys.argv) > 1 else "kalkulo"


def find_app(deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == APP:
                return app
        time.sleep(0.2)
    return None


def walk(node, out, depth=0):
    if node is None or depth > 40:
        return
    try:
        out.append(node)
        for child in node:
            walk(child, out, depth + 1)
    except Exception:  # a node that went away meanwhile
        pass


def nodes(app):
    out = []
    walk(app, out)
    return out


def named(all_nodes, role, name):
    return [n for n in all_nodes if n.getRole() == role and n.name == name]


def wait_for(app, predicate, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = predicate(nodes(app))
        if found:
            return found
        time.sleep(0.3)
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Toggle", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def report(ok, what):
    print(("ok " if ok else "missing ") + what, flush=True)
    return ok


def main():
    app = find_app(time.time() + 60)
    if app is None:
        print("missing application " + APP, flush=True)
        return 1
    good = True
    # The selectors, once the price list has filled them.
    selectors = ["Odrasli", "Deca od 6 do 12", "Deca do 6", "Mesto polaska", "Letovalište", "Kuća", "Mesec", "Smena"]
    wait_for(app, lambda all_nodes: named(all_nodes, pyatspi.ROLE_COMBO_BOX, "Smena"))
    all_nodes = nodes(app)
    for name in selectors:
        good &= report(bool(named(all_nodes, pyatspi.ROLE_COMBO_BOX, name)), "combo box " + name)
    # No selector is named by its value.
    values = sorted(n.name for n in all_nodes if n.getRole() == pyatspi.ROLE_COMBO_BOX)
    print("combo boxes: " + ", ".join(values), flush=True)
    trees = [n for n in all_nodes if n.name == "Ponude"
             and n.getRole() in (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE)]
    good &= report(bool(trees), "tree Ponude")
    if trees:
        table = trees[0].queryTable()
        columns = [table.getColumnDescription(i) for i in range(table.nColumns)]
        if not any(columns):
            columns = []
            for i in range(table.nColumns):
                header = table.getColumnHeader(i)
                columns.append(header.name if header is not None else "")
        good &= report(columns == ["Ponuda", "Cena"], "columns Ponuda, Cena (" + ", ".join(columns) + ")")
    good &= report(any(n.name == "Veluna" for n in all_nodes), "logo Veluna")

    # The transport button: a toggle named by what it chooses, its state
    # (checked: by bus) and the mode (its description) read out.
    toggles = [n for n in all_nodes if n.name == "Vid prevoza"
               and n.getRole() in (pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX)]
    good &= report(bool(toggles), "toggle Vid prevoza")
    if toggles:
        toggle = toggles[0]

        def mode():
            states = toggle.getState()
            checked = states.contains(pyatspi.STATE_CHECKED) or states.contains(pyatspi.STATE_PRESSED)
            return toggle.description, checked

        print("transport: %s, %s" % (toggle.getRoleName(), mode()), flush=True)
        good &= report(mode() == ("Sopstveni", False), "transport Sopstveni, not pressed")
        press(toggle)
        deadline = time.time() + 20
        while time.time() < deadline and mode() != ("Autobusom", True):
            time.sleep(0.2)
        good &= report(mode() == ("Autobusom", True), "transport Autobusom, pressed")
        press(toggle)

    buttons = named(all_nodes, pyatspi.ROLE_PUSH_BUTTON, "Uporedi smene")
    good &= report(bool(buttons), "button Uporedi smene")
    if buttons:
        press(buttons[0])
        charts = wait_for(app, lambda all_nodes: [n for n in all_nodes if n.name == "Najniža cena po smeni"])
        good &= report(bool(charts), "chart Najniža cena po smeni")
        all_nodes = nodes(app)
        good &= report(any(n.name == "Smene i najniže cene" for n in all_nodes), "table Smene i najniže cene")
        if charts:
            bars = [child.name for child in charts[0]]
            priced = [b for b in bars if b[:11].count(".") == 2 and b.endswith("€")]
            print("bars: " + "; ".join(bars), flush=True)
            good &= report(len(bars) > 0 and len(priced) > 0, "bars with their shift and price")
            good &= report(any(b.endswith("(najniža cena)") for b in bars), "cheapest bar told in words")
    print("done", flush=True)
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
