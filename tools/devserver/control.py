"""The endpoint through which tests steer the server: POST /<command> with JSON arguments."""

import inspect

from aiohttp import web

LARGEST_COMMAND = 256 * 1024 * 1024


async def result_of(function, *arguments, **keywords):
    """Calls a handler, which may be a plain function or a coroutine function."""
    result = function(*arguments, **keywords)
    return await result if inspect.isawaitable(result) else result


class Control:
    def __init__(self):
        self._commands = {}
        self.app = web.Application(client_max_size=LARGEST_COMMAND)
        self.app.router.add_post("/{command}", self._handle)

    def command(self, name, function):
        """`function` takes the members of the JSON object as keywords and returns one, or None."""
        self._commands[name] = function

    async def _handle(self, request):
        # A browser names the origin of every POST, and no web page has any business here.
        if "Origin" in request.headers:
            raise web.HTTPForbidden()
        function = self._commands.get(request.match_info["command"])
        if function is None:
            raise web.HTTPNotFound(text=f"the commands are {', '.join(sorted(self._commands))}")
        try:
            arguments = await request.json() if request.can_read_body else {}
            return web.json_response(await result_of(function, **arguments) or {})
        except (LookupError, TypeError, ValueError) as error:
            raise web.HTTPBadRequest(text=repr(error)) from error
