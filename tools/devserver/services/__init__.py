"""One module to a service. Each has a function `install(server)` and is found by itself."""

import importlib
import pkgutil


def install_all(server):
    for module in pkgutil.iter_modules(__path__):
        importlib.import_module(f"{__name__}.{module.name}").install(server)
