"""Imports modules from a dict of files, so that decrypted code never reaches the disk.

The library runs this module by itself, before anything else of the package can be imported.
"""

import importlib
import marshal
import sys
from importlib.machinery import ModuleSpec
from importlib.util import MAGIC_NUMBER

_PACKAGE = __name__.rpartition(".")[0]
_PYC_HEADER_SIZE = 16


class MemoryFinder:
    """Finds and loads the modules of one package in `files`, keyed by paths relative to it."""

    def __init__(self, package, files):
        self.package = package
        self.files = files

    def find_spec(self, name, path=None, target=None):
        if not _belongs_to(name, self.package):
            return None
        file = self.file_of(name)
        folder = self._stem(name) + "/" if name != self.package else ""
        is_package = any(other.startswith(folder) for other in self.files)
        if file is None and not is_package:
            return None
        origin = f"<bundle>/{self.package}/{file or folder}"
        return ModuleSpec(name, self, origin=origin, is_package=is_package)

    def create_module(self, spec):
        return None

    def exec_module(self, module):
        content = self.content_of(module.__name__)
        if content is not None:
            module.__content__ = None
            exec(_code_of(content, module.__spec__.origin), vars(module))
            module.__content__ = content

    def file_of(self, name):
        """The path of a module's code, compiled before source; None when there is none."""
        stem = self._stem(name)
        stems = (f"{stem}/__init__", stem) if stem else ("__init__",)
        paths = (each + suffix for each in stems for suffix in (".pyc", ".py"))
        return next((path for path in paths if path in self.files), None)

    def content_of(self, name):
        return self.files.get(self.file_of(name))

    def _stem(self, name):
        return name[len(self.package) + 1:].replace(".", "/")


def _belongs_to(name, package):
    return name == package or name.startswith(package + ".")


def _code_of(content, origin):
    if not origin.endswith(".pyc"):
        return compile(content, origin, "exec")
    if not content.startswith(MAGIC_NUMBER):
        raise ImportError(f"{origin} was compiled for another Python version")
    return marshal.loads(content[_PYC_HEADER_SIZE:])


def _imported_from(package):
    return [name for name in list(sys.modules) if _belongs_to(name, package)]


def _remove_finder(package):
    for finder in sys.meta_path:
        if isinstance(finder, MemoryFinder) and finder.package == package:
            sys.meta_path.remove(finder)
            return


def mount(package, files):
    """Makes `files` importable as a fresh `package`."""
    unmount(package)
    sys.meta_path.insert(0, MemoryFinder(package, files))


def unmount(package):
    """Forgets a package. Objects that came from it keep working."""
    _remove_finder(package)
    for name in _imported_from(package):
        del sys.modules[name]


def install_common(files):
    """Serves this package from a common bundle, in place of any earlier one.

    The library holds on to some of the modules, so those whose code has changed run again in place.
    """
    prefix = _PACKAGE + "/"
    own = {path[len(prefix):]: data for path, data in files.items() if path.startswith(prefix)}
    _remove_finder(_PACKAGE)
    finder = MemoryFinder(_PACKAGE, own)
    sys.meta_path.insert(0, finder)
    for name in _imported_from(_PACKAGE):
        content = finder.content_of(name)
        if name in (_PACKAGE, __name__) or content is None:
            continue
        if getattr(sys.modules[name], "__content__", None) != content:
            importlib.reload(sys.modules[name])
