-- Hands encoded snapshots to the native pipe module. Without the module (or in a host it does not
-- accept) the collector runs on and sends nothing.

local json = require("pbz_game_data_json")

local transport = {}

local available = false
local skipped = 0

function transport.open(pipe_name)
    local loaded = pcall(require, "pbz_stat_relay")
    available = loaded and PBZGameDataStart ~= nil and PBZGameDataStart(pipe_name)
    return available
end

-- Samples that could not be handed on since the collector started.
function transport.skipped()
    return skipped
end

function transport.send(snapshot)
    if not available then
        skipped = skipped + 1
        return false
    end
    local taken = PBZGameDataPublish(json.encode(snapshot) .. "\n")
    if not taken then
        skipped = skipped + 1
    end
    return taken
end

function transport.status()
    return available and PBZGameDataStatus() or "unavailable"
end

function transport.close()
    if available then
        PBZGameDataClose()
        available = false
    end
end

return transport
