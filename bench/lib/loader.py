"""What the scripts of bench/ share: each one loads another as a module.

The scripts have no .py suffix (they are commands), so the import system
does not find them; load_script reads one from bench/ and runs it as a
module, its main() left uncalled.
"""

import os
import types

BENCH = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load_script(name):
    """bench/<name> as a module: its functions and constants, nothing run."""
    path = os.path.join(BENCH, name)
    module = types.ModuleType(name)
    module.__file__ = path
    with open(path, encoding="utf-8") as f:
        exec(compile(f.read(), path, "exec"), module.__dict__)
    return module
