"""Loads game versions, each into a namespace of its own so that they never share a module."""

import importlib
import json
import os
import weakref

from adapters import _mem_bundle, table_adapter

# The bridges own the versions. Kept when a newer common bundle runs this module again.
_versions = globals().get("_versions", weakref.WeakValueDictionary())


def json_entry(function):
    """Turns a function from dict to dict into an entry from JSON text to JSON text."""

    def entry(text):
        return json.dumps(function(json.loads(text)), ensure_ascii=False, separators=(",", ":"))

    return entry


class Version:
    """One game at one version. Its attributes are the stages of its adapter, as entries."""

    def __init__(self, key, files, folder=None):
        self.key = key
        self.game_id, _, self.number = key.rpartition(":")
        self.folder = folder
        self.adapter = _create_adapter(key, files)

    def __getattr__(self, stage):
        return json_entry(getattr(self.adapter, stage))

    def reload(self):
        """Reads the folder again. A failure leaves the running adapter in place."""
        self.adapter = _create_adapter(self.key, _read_folder(self.folder))


def _namespace(key):
    return "adapter_version_" + key.encode().hex()


def _create_adapter(key, files):
    if "adapter.py" not in files and "adapter.pyc" not in files:
        return table_adapter.create(files)
    _mem_bundle.mount(_namespace(key), files)
    return importlib.import_module(_namespace(key) + ".adapter").create(files)


def _read_folder(folder):
    if not os.path.isdir(folder):
        raise FileNotFoundError(f"no adapter folder: {folder}")
    files = {}
    for parent, subfolders, names in os.walk(folder):
        subfolders[:] = [name for name in subfolders if name not in ("models", "__pycache__")]
        for name in names:
            path = os.path.join(parent, name)
            with open(path, "rb") as file:
                files[os.path.relpath(path, folder).replace(os.sep, "/")] = file.read()
    return files


def _register(version):
    _versions.pop(version.key, None)
    _versions[version.key] = version
    return version


def load_version_from_map(version_key, files):
    return _register(Version(version_key, files))


def load_version(version_key, folder):
    return _register(Version(version_key, _read_folder(folder), folder))


def unload_version(version_key):
    _versions.pop(version_key, None)
    _mem_bundle.unmount(_namespace(version_key))


def loaded_versions():
    """The versions in use, oldest first."""
    return list(_versions.values())
