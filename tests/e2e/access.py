#!/usr/bin/python3
# The AT-SPI client of tests/e2e/access.sh: finds quillarc's window on the
# accessibility bus and reads or works its canvas as a screen reader would.
#
#   access.py read                 the editor's text, caret, selection and
#                                  the canvas's children, as JSON
#   access.py press NAME           the action of the push button NAME
#   access.py caret N              the caret to character N
#   access.py select S E           characters S .. E selected
#   access.py insert N TEXT        TEXT inserted at character N
#   access.py delete S E           characters S .. E deleted
#   access.py listen SECONDS       the editor's events for that long, one a line
import json
import sys
import time

import pyatspi
from gi.repository import GLib

TITLE = "字符飞行程序"


def find(root, test, depth=0):
    if root is None or depth > 12:
        return None
    try:
        if test(root):
            return root
        for i in range(root.childCount):
            got = find(root.getChildAtIndex(i), test, depth + 1)
            if got is not None:
                return got
    except Exception:
        return None
    return None


def canvas():
    # The program's frame (its application is "quillarc"), then the text in it.
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            frame = find(app, lambda o: o.getRole() == pyatspi.ROLE_FRAME and o.name == TITLE, 10)
            if frame is None:
                continue
            text = find(frame, lambda o: o.getRole() == pyatspi.ROLE_TEXT and o.name == "编辑区")
            if text is not None:
                return app, text
        time.sleep(0.1)
    sys.exit("no quillarc window with an editor on the accessibility bus")


def describe(o):
    entry = {"role": o.getRoleName(), "name": o.name}
    try:
        a = o.queryAction()
        entry["actions"] = [a.getName(i) for i in range(a.nActions)]
    except NotImplementedError:
        pass
    try:
        e = o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        entry["extents"] = [e.x, e.y, e.width, e.height]
    except NotImplementedError:
        pass
    if o.childCount:
        entry["children"] = [describe(o.getChildAtIndex(i)) for i in range(o.childCount)]
    return entry


def main():
    what = sys.argv[1]
    app, c = canvas()
    t = c.queryText()
    if what == "read":
        n = t.characterCount
        selections = [list(t.getSelection(i)) for i in range(t.getNSelections())]
        print(json.dumps({"app": app.name, "text": t.getText(0, -1), "count": n,
                          "caret": t.caretOffset, "selections": selections,
                          "word": t.getTextAtOffset(1, pyatspi.TEXT_BOUNDARY_WORD_START)[0],
                          "children": [describe(c.getChildAtIndex(i)) for i in range(c.childCount)]},
                         ensure_ascii=False))
    elif what == "press":
        b = find(c, lambda o: o.getRole() == pyatspi.ROLE_PUSH_BUTTON and o.name == sys.argv[2])
        if b is None:
            sys.exit("no button " + sys.argv[2])
        b.queryAction().doAction(0)
    elif what == "caret":
        t.setCaretOffset(int(sys.argv[2]))
    elif what == "select":
        t.setSelection(0, int(sys.argv[2]), int(sys.argv[3])) if t.getNSelections() else \
            t.addSelection(int(sys.argv[2]), int(sys.argv[3]))
    elif what == "insert":
        c.queryEditableText().insertText(int(sys.argv[2]), sys.argv[3], len(sys.argv[3].encode()))
    elif what == "delete":
        c.queryEditableText().deleteText(int(sys.argv[2]), int(sys.argv[3]))
    elif what == "listen":
        def heard(e):
            if e.source == c:
                print(e.type, e.detail1, e.detail2, e.any_data if isinstance(e.any_data, str) else "",
                      flush=True)
        pyatspi.Registry.registerEventListener(heard, "object:text-changed", "object:text-caret-moved")
        GLib.timeout_add(int(float(sys.argv[2]) * 1000), lambda: pyatspi.Registry.stop())
        print("listening", flush=True)
        pyatspi.Registry.start()


main()
