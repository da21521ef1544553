"""The game logic that the recognition library calls; see docs/recognition.md.

A bundle's copy of this file never runs, so it must stay empty of code.
"""
