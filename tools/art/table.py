"""What a table row is, and the shorthand for a family of states."""

from typing import Callable, NamedTuple


class Picture(NamedTuple):
    name: str
    size: tuple
    function: Callable
    arguments: dict
    caption: str | None = None


class Sound(NamedTuple):
    name: str
    function: Callable
    arguments: dict


class Clip(NamedTuple):
    """A video; the function returns the file's bytes."""
    name: str
    function: Callable
    arguments: dict


def rows(table):
    """Normalises a table's entries: tuples become pictures, lists (of states) are spread out."""
    for entry in table:
        if isinstance(entry, list):
            yield from rows(entry)
        elif isinstance(entry, (Picture, Sound, Clip)):
            yield entry
        else:
            yield Picture(*entry)


def states(function, size, arguments, caption=None, **names):
    """One picture per state, e.g. states(button, (189, 45), {...}, normal="a.png",
    hover="a_hover.png"); the state goes to the drawing function as `state`."""
    return [Picture(name, size, function, {**arguments, "state": state}, caption)
            for state, name in names.items()]
