"""The modules that bench/'s scripts share (its *.py files) give every
public function, and every public method of a public class, a type hint
on each parameter and on its return, so that a new function cannot
quietly go without.  Read from the source, not run.
Usage: type_hints_test.py <bench/>"""
import ast
import glob
import os
import sys

SHARED = {"results.py", "comparison.py", "table_formats.py", "sweep_curves.py"}


def public(name):
    return not name.startswith("_")


def missing(function, method):
    """The parameters of a definition without a hint, and its return."""
    a = function.args
    params = a.posonlyargs + a.args
    if method:
        params = params[1:]  # self
    params += a.kwonlyargs + [p for p in (a.vararg, a.kwarg) if p]
    out = [p.arg for p in params if p.annotation is None]
    return out + (["the return"] if function.returns is None else [])


def definitions(tree):
    """(name, node, is a method) of the public functions and methods."""
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)) and public(node.name):
            yield node.name, node, False
        elif isinstance(node, ast.ClassDef) and public(node.name):
            for item in node.body:
                if isinstance(item, (ast.FunctionDef, ast.AsyncFunctionDef)) and \
                        public(item.name):
                    yield f"{node.name}.{item.name}", item, True


paths = sorted(glob.glob(os.path.join(sys.argv[1], "*.py")))
names = {os.path.basename(p) for p in paths}
assert SHARED <= names, f"the shared modules are not all in {sys.argv[1]}: {sorted(names)}"
faults, checked = [], 0
for path in paths:
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    for name, node, method in definitions(tree):
        checked += 1
        lacking = missing(node, method)
        if lacking:
            faults.append(f"{os.path.basename(path)}:{node.lineno}: {name}: no hint on "
                          + ", ".join(lacking))
assert checked >= len(SHARED), f"only {checked} public functions found"
assert not faults, "\n".join(faults)
print(f"ok: type_hints ({checked} public functions in {len(paths)} modules)")
