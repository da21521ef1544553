"""Runs the local server until it is interrupted."""

import argparse
import asyncio
import json
import logging
import os
import signal
import sys
from pathlib import Path

from .server import Server
from .store import write_atomically


def parse_arguments():
    parser = argparse.ArgumentParser(prog="devserver", description=__doc__)
    parser.add_argument("--state", type=Path, required=True,
                        help="folder for the certificates and everything the server remembers")
    parser.add_argument("--media", type=Path, required=True,
                        help="folder of the pictures and sounds that the build generated")
    parser.add_argument("--services", type=Path, help="where to write the client's services.json")
    parser.add_argument("--record", action="store_true",
                        help="keep what arrives, for the control endpoint's 'record'")
    parser.add_argument("--until-eof", action="store_true",
                        help="stop when standard input closes, so as not to outlive the caller")
    parser.add_argument("--verbose", action="store_true", help="log every call")
    return parser.parse_args()


async def wait_for_stop(until_eof):
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for number in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(number, stop.set)
    if until_eof:
        loop.add_reader(sys.stdin, lambda: os.read(sys.stdin.fileno(), 512) or stop.set())
    await stop.wait()


async def run(arguments):
    async with Server(arguments.state, arguments.media, record=arguments.record) as server:
        if arguments.services:
            write_atomically(arguments.services, json.dumps(server.client_settings, indent=4))
        # Whoever started the server waits for this line.
        print(json.dumps({"gateway": server.gateway_url, "site": server.site_url,
                          "control": server.control_url, "ca": str(server.ca_file)}), flush=True)
        await wait_for_stop(arguments.until_eof)


def main():
    arguments = parse_arguments()
    logging.basicConfig(format="devserver: %(message)s",
                        level=logging.INFO if arguments.verbose else logging.WARNING)
    asyncio.run(run(arguments))


main()
