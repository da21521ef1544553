-- The game-data collector: samples the player's state at a steady pace and hands each sample to
-- the companion as one JSON line. The host calls PBZGameDataCollectorTick on the script thread.

local config = require("pbz_game_data_config")
local collector = require("pbz_game_data_collector")
local transport = require("pbz_game_data_transport")

transport.open(config.pipe_name)

local next_sample_ms = nil

function PBZGameDataCollectorTick(now_ms)
    if next_sample_ms ~= nil and now_ms < next_sample_ms then
        return
    end
    next_sample_ms = now_ms + config.interval_ms
    local snapshot = collector.sample(now_ms, transport.skipped())
    transport.send(snapshot)
end
