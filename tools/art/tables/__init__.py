"""One table of pictures (and sounds) per feature; generate.py reads every module here."""
