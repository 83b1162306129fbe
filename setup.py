"""The extension ferund._ferund for `pip install .` (metadata: pyproject.toml).

It is built as the CMake build builds it (python/CMakeLists.txt): the binding
python/ferund_module.cc over every source of the core, the renderers and the
run every front end shares (src/**/*.cc less the program's own
src/frontend/), C++20, with the same
floating-point discipline, since the tables' numbers are compared byte for
byte with the program's. The version is the one of the top-level
CMakeLists.txt.
"""
import os
import re
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

root = Path(__file__).resolve().parent


def project_version() -> str:
    text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\s*\(\s*ferund\s+VERSION\s+([0-9][0-9.]*)", text)
    if not found:
        raise RuntimeError("CMakeLists.txt: no project(ferund VERSION ...) to take the version from")
    return found.group(1)


def relative(paths):
    # setuptools wants source paths relative to the folder of setup.py.
    return sorted(p.relative_to(root).as_posix() for p in paths)


version = project_version()
core = [p for p in (root / "src").rglob("*.cc") if not p.relative_to(root).as_posix().startswith("src/frontend/")]
headers = list((root / "src").rglob("*.h")) + list((root / "include").rglob("*.h"))

extension = Pybind11Extension(
    "ferund._ferund",
    ["python/ferund_module.cc"] + relative(core),
    include_dirs=["src", "include"],
    define_macros=[("FERUND_VERSION", f'"{version}"')],
    extra_compile_args=["-ffp-contract=off", "-fno-fast-math"],
    # A changed header rebuilds the extension, as a changed source does.
    depends=relative(headers),
    cxx_std=20,
)

# The core is some fifty files: compiled side by side, one job a processor
# unless FERUND_BUILD_JOBS says how many.
ParallelCompile("FERUND_BUILD_JOBS").install()

setup(
    version=version,
    ext_modules=[extension],
    cmdclass={"build_ext": build_ext},
    # Out of the way of a CMake build in build/.
    options={"build": {"build_base": os.path.join("build", "setuptools")}},
    zip_safe=False,
)
