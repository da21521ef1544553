-- Builds one snapshot of the player's state. This collector simulates a player who walks a circle
-- on the training ground, so that the whole road to the companion can run without the game.

local config = require("pbz_game_data_config")

local collector = {}

local stream_id = string.format("sim-%d-%04d", os.time(), math.random(0, 9999))
local seq = 0
local started_ms = nil

local RADIUS_CM = 800.0
local SPEED_CM_S = 350.0

local function round(value)
    return math.floor(value * 100 + 0.5) / 100
end

function collector.sample(now_ms, skipped)
    started_ms = started_ms or now_ms
    seq = seq + 1
    local t = (now_ms - started_ms) / 1000.0
    local angle = t * SPEED_CM_S / RADIUS_CM
    local heading = math.deg(angle) % 360
    local vx = -math.sin(angle) * SPEED_CM_S
    local vy = math.cos(angle) * SPEED_CM_S
    return {
        protocol = "pbz.game-data",
        version = 1,
        type = "snapshot",
        game_id = "5",
        stream_id = stream_id,
        seq = seq,
        sampled_at_s = os.time(),
        interval_ms = config.interval_ms,
        skipped = skipped,
        source = config.source,
        error = nil,
        state = "ok",
        data = {
            map = config.map,
            pawn = "BP_Player_C_0",
            loc = { round(math.cos(angle) * RADIUS_CM), round(math.sin(angle) * RADIUS_CM), 90.0 },
            rot = { 0.0, round(heading), 0.0 },
            vel = { round(vx), round(vy), 0.0 },
            ctrl_rot = { -5.0, round(heading), 0.0 },
            unsheathed = seq % 20 >= 10,
            stats = { Health = 100.0, Stamina = round(50 + 50 * math.cos(angle)) },
            weapons = { { cls = "BP_Sword_C", slot = "Main", index = 0 } },
            speed_cm_s = SPEED_CM_S,
            horizontal_speed_cm_s = SPEED_CM_S,
            movement_mode = 1,
            attributes = { Health = { cur = 100.0, base = 100.0 } },
            flags = { InCombat = false },
            equipment = { CurrentWeapon = 0, MaxWeaponSlotNum = 2 },
            weapons_truncated = false,
        },
    }
end

return collector
