"""The one look of the pages that the server shows in the program's web view."""

from string import Template

from aiohttp import web

AMBER = "#c8913f"

PAGE = Template("""<!doctype html>
<html lang="zh-CN">
<meta charset="utf-8">
<meta name="viewport" content="width=device-width">
<link rel="icon" href="data:,">
<title>$title</title>
<style>
  body { margin: 0; min-height: 100vh; display: grid; place-items: center; color: #333;
         background: linear-gradient(160deg, #fffaf2, #f1e3cd);
         font: 15px/1.7 "Noto Sans CJK SC", sans-serif; }
  main { width: 420px; margin: 16px; padding: 26px 36px 32px; border-radius: 16px; background: #fff;
         border-top: 5px solid $accent; box-shadow: 0 12px 36px #8a664430; }
  h1 { margin: 0; font-size: 24px; }
  p { margin: 6px 0 16px; color: #777; }
  .row { display: flex; align-items: center; gap: 14px; height: 60px; margin-top: 10px;
         padding: 0 16px; border: 1px solid #e8e0d4; border-radius: 12px; color: inherit;
         text-decoration: none; }
  .row:hover, .row:focus { border-color: $accent; outline: none; background: #fdfaf5; }
  .row small { margin-left: auto; color: #999; }
  .badge { width: 38px; line-height: 38px; border-radius: 50%; text-align: center; color: #fff;
           background: $accent; }
  label { display: block; margin: 6px 0; }
  textarea { box-sizing: border-box; width: 100%; padding: 10px; border: 1px solid #e8e0d4;
             border-radius: 8px; font: inherit; }
  button { width: 100%; margin-top: 14px; padding: 10px; border: 0; border-radius: 10px;
           color: #fff; background: $accent; font: inherit; cursor: pointer; }
</style>
<main><h1>$title</h1>$body</main>
</html>
""")


def html_page(title, body, accent=AMBER):
    """A response with `body` on a card. Both texts are HTML: escape what came from outside."""
    return web.Response(text=PAGE.substitute(title=title, body=body, accent=accent),
                        content_type="text/html")
