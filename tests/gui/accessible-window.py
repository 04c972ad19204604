#!/usr/bin/python3
"""What a screen reader learns of a program's windows through AT-SPI.

    accessible-window.py PID

Prints one JSON object a line: {"ready": true} once it listens, then each
event a screen reader acts on (an object shown, the focus moved) as
{"event": ..., "detail1": ..., "object": NODE}, and for each line "tree"
read on standard input every object of the program's windows as
{"tree": [NODE, ...]}. A NODE is {"role", "name", "states", "text"}.
Ends at the end of its input.
"""
import json
import sys

import pyatspi
from gi.repository import GLib

pid = int(sys.argv[1])


def say(value):
    print(json.dumps(value), flush=True)


def node(accessible):
    try:
        text = accessible.queryText()
        content = text.getText(0, text.characterCount)
    except NotImplementedError:
        content = None
    states = accessible.getState().getStates()
    return {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "states": sorted(pyatspi.stateToString(state) for state in states),
        "text": content,
    }


def tree():
    nodes = []

    def visit(accessible):
        nodes.append(node(accessible))
        for child in accessible:
            if child is not None:
                visit(child)

    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == pid:
            for window in application:
                visit(window)
    return nodes


def on_event(event):
    try:
        if event.source.get_process_id() != pid:
            return
        say({"event": event.type, "detail1": event.detail1, "object": node(event.source)})
    except Exception as error:  # the object may be gone already
        say({"event": event.type, "error": str(error)})


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line:
        pyatspi.Registry.stop()
        return False
    if line.strip() == "tree":
        say({"tree": tree()})
    return True


pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing", "object:state-changed:focused")
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
GLib.idle_add(lambda: say({"ready": True}) or False)
pyatspi.Registry.start()
