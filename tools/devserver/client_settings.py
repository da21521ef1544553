"""The services.json that points the program at this server."""

YQ_CLIENT_ID = "436517905"
PARLEX_APP_ID = "px4d1f6b0e93c2a758"
YQ_PAGE = "/oauth/authorize"
PARLEX_PAGE = "/connect/qr"


def client_settings(server):
    """Services add their own settings to `server.client_settings` as they install."""
    gateway = server.gateway_url
    return {
        "extra_ca_file": str(server.ca_file),
        "environments": {name: {"gateway": gateway} for name in ("production", "test", "gray")},
        "sign_in": {
            "yq": {"page": gateway + YQ_PAGE, "client_id": YQ_CLIENT_ID},
            "parlex": {"page": gateway + PARLEX_PAGE, "client_id": PARLEX_APP_ID},
        },
        "sites": {"product": server.site_url, "rules": gateway, "survey": gateway},
        "analytics": {"app_key": "local"},
    }
