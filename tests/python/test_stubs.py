"""The package's type stubs (ferund/__init__.pyi, beside the imported
package) against the package: every public name, every function's and
method's parameters (names, kinds, defaults), the properties and the bases
of each class.

A function of the extension has no signature that inspect reads; pybind11
writes it as the first line of its docstring, which is read instead.
"""
import ast
import inspect
import os

import pytest

import ferund

PACKAGE = os.path.dirname(ferund.__file__)
STUB = ast.parse(open(os.path.join(PACKAGE, "__init__.pyi")).read())

FUNCTIONS = {node.name: node for node in STUB.body if isinstance(node, ast.FunctionDef)}
CLASSES = {node.name: node for node in STUB.body if isinstance(node, ast.ClassDef)}
VARIABLES = {node.target.id for node in STUB.body if isinstance(node, ast.AnnAssign)}


def is_property(node):
    return any(isinstance(d, ast.Name) and d.id == "property" for d in node.decorator_list)


def stub_methods(name):
    return {n.name: n for n in CLASSES[name].body if isinstance(n, ast.FunctionDef) and not is_property(n)}


def stub_properties(name):
    return {n.name for n in CLASSES[name].body if isinstance(n, ast.FunctionDef) and is_property(n)}


def parameters_of_node(node):
    """(name, kind, repr(default)) of each parameter of a def."""
    P = inspect.Parameter
    a = node.args
    positional = a.posonlyargs + a.args
    defaults = [P.empty] * (len(positional) - len(a.defaults)) + [ast.literal_eval(d) for d in a.defaults]
    out = [(arg.arg, P.POSITIONAL_ONLY if i < len(a.posonlyargs) else P.POSITIONAL_OR_KEYWORD, d)
           for i, (arg, d) in enumerate(zip(positional, defaults))]
    if a.vararg:
        out.append((a.vararg.arg, P.VAR_POSITIONAL, P.empty))
    out += [(arg.arg, P.KEYWORD_ONLY, P.empty if d is None else ast.literal_eval(d))
            for arg, d in zip(a.kwonlyargs, a.kw_defaults)]
    if a.kwarg:
        out.append((a.kwarg.arg, P.VAR_KEYWORD, P.empty))
    return [(name, kind.name, repr(default)) for name, kind, default in out]


def parameters_at_run_time(obj):
    try:
        signature = inspect.signature(obj)
    except ValueError:
        header = obj.__doc__.splitlines()[0]
        return parameters_of_node(ast.parse(f"def {header}: ...").body[0])
    return [(p.name, p.kind.name, repr(p.default)) for p in signature.parameters.values()]


RUNTIME_FUNCTIONS = sorted(n for n in ferund.__all__
                           if callable(getattr(ferund, n)) and not isinstance(getattr(ferund, n), type))
RUNTIME_CLASSES = sorted(n for n in ferund.__all__ if isinstance(getattr(ferund, n), type))


def runtime_methods(cls):
    return {name for name, value in vars(cls).items()
            if callable(value) and not isinstance(value, type) and (name == "__init__" or not name.startswith("_"))}


def test_the_stubs_name_what_the_package_has():
    assert os.path.exists(os.path.join(PACKAGE, "py.typed"))
    declared = set(FUNCTIONS) | set(CLASSES) | VARIABLES
    assert set(ferund.__all__) | {"__version__"} <= declared
    # Nothing public in the stubs that the package lacks.
    public = {name for name in declared if not name.startswith("_") or name.startswith("__")}
    assert sorted(name for name in public if not hasattr(ferund, name)) == []


@pytest.mark.parametrize("name", RUNTIME_FUNCTIONS)
def test_each_function_takes_the_parameters_its_stub_gives(name):
    assert name in FUNCTIONS
    assert parameters_of_node(FUNCTIONS[name]) == parameters_at_run_time(getattr(ferund, name))


METHODS = sorted({(c, m) for c in RUNTIME_CLASSES if c in CLASSES
                  for m in runtime_methods(getattr(ferund, c)) | set(stub_methods(c))})


@pytest.mark.parametrize("class_name,method", METHODS, ids=[f"{c}.{m}" for c, m in METHODS])
def test_each_method_takes_the_parameters_its_stub_gives(class_name, method):
    cls = getattr(ferund, class_name)
    assert method in stub_methods(class_name)
    assert hasattr(cls, method)
    assert parameters_of_node(stub_methods(class_name)[method]) == parameters_at_run_time(getattr(cls, method))


@pytest.mark.parametrize("name", RUNTIME_CLASSES)
def test_each_class_has_its_stubs_properties_and_bases(name):
    cls = getattr(ferund, name)
    assert name in CLASSES
    properties = {n for n, v in vars(cls).items() if isinstance(v, property) and not n.startswith("_")}
    assert stub_properties(name) == properties
    bases = [ast.unparse(b.value if isinstance(b, ast.Subscript) else b) for b in CLASSES[name].bases]
    assert bases == [b.__name__ for b in cls.__bases__ if b.__name__ not in ("object", "pybind11_object")]
