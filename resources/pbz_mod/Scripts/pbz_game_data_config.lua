-- Settings of the game-data collector.
return {
    -- Milliseconds between two samples; the companion accepts 200 or more.
    interval_ms = 500,
    -- The companion's pipe; empty for the one both ends derive from the user.
    pipe_name = "",
    -- Where the data comes from: "simulation" while no game state is read.
    source = "simulation",
    -- The map the simulated player walks on.
    map = "/Game/Maps/Training_Ground",
}
