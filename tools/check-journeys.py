#!/usr/bin/env python3
"""Keeps the journeys (tests/journeys) honest: they use the app only as a person does.

A journey (tests/journeys/journeys/*.py) imports nothing but the journeys' own shared steps
(another file of that folder) and calls only the steps: the public methods of the classes in the
harness's person.py, world.py and mailsink.py, functions of the journeys' folder, and a few plain
built-ins. It reads no attribute whose name starts with "_", so it cannot reach a device's
insides.

The harness (every other Python file under tests/journeys) starts the app through its launcher
and reads the screen through the accessibility tree, and never acts on the app any other way:
no foreign-function or D-Bus bindings that could call into it (GLib's, which reads the tree,
names none of the accessibility bus's methods that act), no accessibility actions, text
setting or focus grabbing (input goes through the X server), no test hooks of the app or the
sync server (QV_TEST_*, QUORVANE_* other than the form factor, the sync server's address and the
leaked-password range service's, the settings that point the app at the journey's own peers,
--test-mode, /test/ URLs), no library of the build loaded. No C or C++ source may live there.

Usage: check-journeys.py FOLDER    (prints each fault; exit status 1 when any)
"""
import ast
import os
import re
import sys

BUILTINS = {"len", "str", "int", "float", "range", "print", "min", "max", "round", "sorted", "any", "all",
            "enumerate", "zip", "list", "tuple", "set", "dict", "abs", "AssertionError"}
STEP_CLASSES = {"person.py": {"Person"}, "world.py": {"World"}, "mailsink.py": {"Mail"}}
FORBIDDEN_MODULES = {"ctypes", "cffi", "dbus", "jeepney", "pydbus", "dasbus", "sdbus", "pyatspi", "Xlib.ext.record"}
FORBIDDEN_CALLS = {
    # Acting through the accessibility bus instead of the mouse and keyboard.
    "do_action", "get_action_iface", "get_editable_text_iface", "get_selection_iface", "set_text_contents",
    "insert_text", "delete_text", "cut_text", "paste_text", "grab_focus", "set_current_value", "select_child",
    "deselect_child", "add_selection", "set_selection", "remove_selection", "set_caret_offset", "scroll_to",
    "scroll_to_point", "set_extents", "set_position", "set_size", "generate_keyboard_event",
    "generate_mouse_event",
    # Loading code of the build into the harness.
    "CDLL", "LoadLibrary", "dlopen", "cdll",
}
# The same, as the accessibility bus's methods (and the properties' setter) that a read through
# GLib's D-Bus calls could name.
FORBIDDEN_BUS_METHODS = {
    "DoAction", "SetTextContents", "InsertText", "DeleteText", "CutText", "CopyText", "PasteText", "GrabFocus",
    "SelectChild", "DeselectChild", "SelectAll", "ClearSelection", "DeselectSelectedChild", "AddSelection",
    "SetSelection", "RemoveSelection", "SetCaretOffset", "ScrollTo", "ScrollToPoint", "SetExtents", "SetPosition",
    "SetSize", "GenerateKeyboardEvent", "GenerateMouseEvent", "Set",
}
ALLOWED_APP_VARIABLES = {"QUORVANE_FORM_FACTOR", "QUORVANE_SYNC_SERVER", "QUORVANE_LEAK_RANGE"}
FORBIDDEN_TEXT = [
    (re.compile(r"\bQV_TEST\w*"), "a test hook's variable"),
    (re.compile(r"--test-mode|QUORVANE_SYNC_TEST_MODE"), "the sync server's test hooks"),
    (re.compile(r"/test/v\d"), "the sync server's test hooks"),
    (re.compile(r"\blib(qv|zelvik)\w*|\.so\b"), "a library of the build"),
]
APP_VARIABLE = re.compile(r"\bQUORVANE_[A-Z_]+\b")


def step_names(folder):
    names = set()
    for file, classes in STEP_CLASSES.items():
        tree = ast.parse(open(os.path.join(folder, "harness", file)).read())
        for node in tree.body:
            if isinstance(node, ast.ClassDef) and node.name in classes:
                names |= {f.name for f in node.body if isinstance(f, ast.FunctionDef) and not f.name.startswith("_")}
    return names


def check_journey(path, steps, shared, faults):
    tree = ast.parse(open(path).read(), path)
    known = local_functions(tree)
    for node in tree.body:
        if isinstance(node, ast.ImportFrom) and node.module in shared and node.level == 0:
            known |= {a.name for a in node.names}
    for node in ast.walk(tree):
        where = f"{path}:{getattr(node, 'lineno', 0)}"
        if isinstance(node, ast.ImportFrom) and node.module in shared and node.level == 0:
            continue
        if isinstance(node, (ast.Import, ast.ImportFrom)):
            faults.append(f"{where}: a journey imports only the journeys' shared steps")
        elif isinstance(node, ast.Attribute) and node.attr.startswith("_"):
            faults.append(f"{where}: a journey uses the steps only, not .{node.attr}")
        elif isinstance(node, ast.Call):
            called = node.func
            if isinstance(called, ast.Attribute):
                if called.attr not in steps:
                    faults.append(f"{where}: .{called.attr}() is not a step (person.py, world.py, mailsink.py)")
            elif isinstance(called, ast.Name):
                if called.id not in BUILTINS and called.id not in known:
                    faults.append(f"{where}: {called.id}() is not a step")
            else:
                faults.append(f"{where}: a journey calls steps by name only")
        elif isinstance(node, (ast.Global, ast.Nonlocal, ast.Lambda)):
            faults.append(f"{where}: a journey is plain steps")


def local_functions(tree):
    return {n.name for n in tree.body if isinstance(n, ast.FunctionDef)}


def check_harness(path, faults):
    text = open(path).read()
    tree = ast.parse(text, path)
    for node in ast.walk(tree):
        where = f"{path}:{getattr(node, 'lineno', 0)}"
        if isinstance(node, ast.Import):
            modules = [a.name for a in node.names]
        elif isinstance(node, ast.ImportFrom):
            modules = [node.module or ""] + [f"{node.module}.{a.name}" for a in node.names]
        else:
            modules = []
        for module in modules:
            if module in FORBIDDEN_MODULES or module.split(".")[0] in FORBIDDEN_MODULES:
                faults.append(f"{where}: imports {module}, which could call into the app")
        if isinstance(node, ast.Call):
            name = node.func.attr if isinstance(node.func, ast.Attribute) else getattr(node.func, "id", "")
            if name in FORBIDDEN_CALLS:
                faults.append(f"{where}: {name}() acts on the app other than through input")
            for argument in node.args:
                if isinstance(argument, ast.Constant) and argument.value in FORBIDDEN_BUS_METHODS:
                    faults.append(f"{where}: the bus's {argument.value} acts on the app other than through input")
    for number, line in enumerate(text.splitlines(), 1):
        for variable in APP_VARIABLE.findall(line):
            if variable not in ALLOWED_APP_VARIABLES:
                faults.append(f"{path}:{number}: {variable} is not what a person sets")
        for pattern, what in FORBIDDEN_TEXT:
            if pattern.search(line):
                faults.append(f"{path}:{number}: {what}")


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    folder = sys.argv[1]
    faults = []
    steps = step_names(folder)
    journeys = os.path.join(folder, "journeys")
    shared = {f[:-3] for f in os.listdir(journeys) if f.endswith(".py")} if os.path.isdir(journeys) else set()
    for root, _dirs, files in os.walk(folder):
        for file in sorted(files):
            path = os.path.join(root, file)
            if re.search(r"\.(c|cc|cpp|cxx|h|hh|hpp)$", file):
                faults.append(f"{path}: journeys are not compiled against the app")
            elif not file.endswith(".py"):
                continue
            elif os.path.basename(root) == "journeys" and os.path.dirname(root) == folder.rstrip("/"):
                check_journey(path, steps, shared, faults)
            else:
                check_harness(path, faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
