"""Reads the window program's accessible tree over AT-SPI, as a screen reader does, and checks
what it is told about the frame selector, the rule lines, the information window with its
links and the Archive window with its Merged choice and its table of passes. Prints what it
read, so that a failure shows the tree as the reader saw it.

Usage: atspi_tree.py FIRST_ENTRY (the frame selector's entry after the run)."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

DEADLINE = time.monotonic() + 30


def nodes(root):
    found = []
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        found.append(node)
        stack.extend(node.get_child_at_index(i) for i in reversed(range(node.get_child_count())))
    return found


def states(node):
    return {Atspi.StateType(s).value_nick for s in node.get_state_set().get_states()}


def actions(node):
    action = node.get_action_iface()
    if action is None:
        return {}
    return {action.get_action_name(i): action.get_action_description(i)
            for i in range(action.get_n_actions())}


def text(node):
    iface = node.get_text_iface()
    return None if iface is None else iface.get_text(0, iface.get_character_count())


def line(node):
    return (f"{node.get_role_name()} {node.get_name()!r} description={node.get_description()!r}"
            f" text={text(node)!r} actions={actions(node)} states={sorted(states(node))}")


def wait_for(what, find, seen=None):
    """Polls `find` until it returns something, until the deadline; then fails with what `seen`
    lists."""
    while time.monotonic() < DEADLINE:
        try:
            result = find()
        except GLib.Error:
            result = None
        if result:
            return result
        time.sleep(0.2)
    shown = "".join("\n  " + line(node) for node in seen()) if seen else ""
    sys.exit(f"FAIL: not found in time: {what}{shown}")


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "vesk-decoder":
            return app
    return None


def with_role(root, role):
    return [node for node in nodes(root) if node.get_role_name() == role]


def check(condition, message):
    if not condition:
        sys.exit(f"FAIL: {message}")


def main():
    first_entry = sys.argv[1]
    app = wait_for("the program on the bus", application)
    combo = wait_for("the frame selector showing " + first_entry,
                     lambda: [n for n in with_role(app, "combo box") if text(n) == first_entry],
                     lambda: with_role(app, "combo box"))[0]
    print("frame selector:", line(combo))
    check(combo.get_name() == "Frame", "the frame selector is named Frame")
    for lamp in [n for n in nodes(app) if n.get_name().startswith("status bit 1")]:
        print("lamp:", line(lamp))
    pane = wait_for("the log pane with its lines",
                    lambda: [n for n in nodes(app) if n.get_name().startswith("Log pane")
                             and (text(n) or "").count("\n") >= 2],
                    lambda: [n for n in nodes(app) if n.get_name().startswith("Log pane")])[0]
    print("log pane:", line(pane))
    check(first_entry in text(pane), "the log pane reads the echoed lines")
    check("read-only" in states(pane), "the log pane is read-only")
    separators = with_role(app, "separator")
    check(len(separators) == 2, f"two rule lines read as separators, not {len(separators)}")

    info = wait_for("the Info command", lambda: [n for n in with_role(app, "menu item")
                                                 if n.get_name().replace("&", "") == "Info"])[0]
    info.get_action_iface().do_action(0)
    dialog = wait_for("the information window",
                      lambda: [n for n in with_role(app, "dialog") if n.get_name() == " Info"],
                      lambda: with_role(Atspi.get_desktop(0), "frame"))[0]
    print("information window:", line(dialog))
    ok = [n for n in with_role(dialog, "push button") if n.get_name() == "Ok"]
    check(ok and "is-default" in states(ok[0]), "Ok is the default button")
    links = with_role(dialog, "link")
    for link in links:
        print("link:", line(link))
    check(len(links) == 2, f"two links, not {len(links)}")
    home, mail = links
    check(actions(home).get("Press") == "Opens " + home.get_name(), "the home page opens itself")
    check(actions(mail).get("Press") == "Opens mailto:" + mail.get_name(),
          "the e-mail address opens a mail to it")
    check(all("focusable" in states(link) for link in links), "both links take the focus")

    archive = wait_for("the Archive command",
                       lambda: [n for n in with_role(app, "menu item")
                                if n.get_name().replace("&", "") == "Archive\u2026"])[0]
    archive.get_action_iface().do_action(0)
    window = wait_for("the Archive window",
                      lambda: [n for n in with_role(app, "frame") if n.get_name() == "Archive"],
                      lambda: with_role(app, "frame"))[0]
    for choice in with_role(window, "combo box"):
        print("choice:", line(choice))
    names = [n.get_name() for n in with_role(window, "combo box")]
    check(names == ["Channel", "Range", "Station"], f"the choices are named, not {names}")
    chart = with_role(window, "chart")
    check(len(chart) == 1, "the trend reads as a chart")
    print("chart:", line(chart[0]))
    check(chart[0].get_description().startswith("1 pass at "), "the chart tells its passes")
    merged = [n for n in with_role(window, "check box")
              if n.get_name() == "Merged passes of all stations"]
    check(len(merged) == 1, "the Merged choice is named")
    print("merged:", line(merged[0]))
    # A tree: merged passes open to each station's share.
    table = wait_for("the table of passes",
                     lambda: [n for n in with_role(window, "tree")
                              if n.get_name() == "Passes, newest first"],
                     lambda: nodes(window))[0]
    cells = table.get_table_iface()
    headers = [cells.get_column_description(c) for c in range(cells.get_n_columns())]
    first = [cells.get_accessible_at(0, c).get_name() for c in range(cells.get_n_columns())]
    print("table:", line(table), headers, first)
    check(cells.get_n_rows() == 1, "one pass in the table")
    check(headers[:6] == ["Start (UTC)", "Span", "Station", "Heard", "Missed", "Loss"],
          f"the columns read their headers, not {headers}")
    check(first[1:6] == ["00:00:30", "DK0GS", "2", "1", "33.3 %"], f"the pass's cells, not {first}")
    print("PASS")


main()
