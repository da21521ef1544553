"""The local stand-in for Lumiaro's servers. See docs/local-server.md."""
