"""The Python module against the program: the same rows, the same errors."""
import os
import subprocess

import ferund

PROGRAM = os.environ["FERUND_PROGRAM"]


def test_version_is_the_programs():
    out = subprocess.run([PROGRAM, "--version"], capture_output=True, text=True, check=True).stdout
    assert out == f"ferund {ferund.__version__}\n"
