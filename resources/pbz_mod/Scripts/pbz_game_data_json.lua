-- A JSON encoder for snapshots: tables with a first element are arrays, others objects (keys in
-- sorted order, so that equal snapshots give equal lines). Never emits a line feed.

local json = {}

local escapes = {
    ['"'] = '\\"', ['\\'] = '\\\\', ['\b'] = '\\b', ['\f'] = '\\f',
    ['\n'] = '\\n', ['\r'] = '\\r', ['\t'] = '\\t',
}

local function encode_string(text)
    return '"' .. text:gsub('[%c"\\]', function(c)
        return escapes[c] or string.format("\\u%04x", c:byte())
    end) .. '"'
end

local function encode_number(number)
    if number ~= number or number == math.huge or number == -math.huge then
        return "null"
    end
    if math.type(number) == "integer" then
        return string.format("%d", number)
    end
    if number == math.floor(number) and math.abs(number) < 1e15 then
        return string.format("%.1f", number)
    end
    return string.format("%.17g", number)
end

local encode

local function encode_table(value)
    local parts = {}
    if value[1] ~= nil then
        for _, element in ipairs(value) do
            parts[#parts + 1] = encode(element)
        end
        return "[" .. table.concat(parts, ",") .. "]"
    end
    local keys = {}
    for key in pairs(value) do
        keys[#keys + 1] = tostring(key)
    end
    table.sort(keys)
    for _, key in ipairs(keys) do
        parts[#parts + 1] = encode_string(key) .. ":" .. encode(value[key])
    end
    return "{" .. table.concat(parts, ",") .. "}"
end

encode = function(value)
    local kind = type(value)
    if kind == "string" then
        return encode_string(value)
    elseif kind == "number" then
        return encode_number(value)
    elseif kind == "boolean" then
        return value and "true" or "false"
    elseif kind == "table" then
        return encode_table(value)
    end
    return "null"
end

json.encode = encode

return json
