-- Small helpers that every mod of the scripting host may share.
local UEHelpers = {}

-- The first value that is not nil, for reading optional game fields.
function UEHelpers.first(...)
    for index = 1, select("#", ...) do
        local value = select(index, ...)
        if value ~= nil then
            return value
        end
    end
    return nil
end

return UEHelpers
