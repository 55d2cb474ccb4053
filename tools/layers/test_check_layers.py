#!/usr/bin/env python3
"""The layer check on a small tree of its own (fixtures/tree) that breaks the table in every way the
check knows: it must report exactly the breaches of fixtures/expected.txt and exit 1."""

import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
tree = os.path.join(here, "fixtures", "tree")
result = subprocess.run([sys.executable, os.path.join(here, "check_layers.py"), tree, os.path.join(tree, "links.txt")],
                        capture_output=True, text=True)
expected = open(os.path.join(here, "fixtures", "expected.txt"), encoding="utf-8").read()
if result.returncode != 1 or result.stdout != expected:
    print(f"exit status {result.returncode} (expected 1); output:\n{result.stdout}{result.stderr}")
    print(f"expected output:\n{expected}")
    sys.exit(1)
print("the layer check reports every breach of its fixture")
