-- A request's body: within confserver's bound for the request (its word at
-- the edge), and at the places read within a whole time fit to its size: 10 s,
-- and as long again as the body takes at 16 KiB a second. nginx itself bounds
-- only the time between two reads, so a body sent a byte now and then would
-- hold its places for as long as its sender liked.

-- Bodies beyond this are kept in a file.
local inMemory = 16384

local function length()
    return tonumber(ngx.var.http_content_length) or 0
end

-- "1" for a body that goes into a file, the key of the places of such
-- bodies; "" for another.
local function inFile()
    return length() > inMemory and '1' or ''
end

-- The edge, once confserver has said what the request's body may carry
-- ($bodyLimit): 413 from the head beyond. A refusal's own answer (429), for
-- which nothing was asked, has nothing to bound.
local function bound()
    local limit = tonumber(ngx.var.bodyLimit)
    if limit and length() > limit then
        return ngx.exit(413)
    end
end

-- Reads the body whole, or ends the request: 408 when it comes too slowly.
local function read()
    local left = length()
    if left <= 0 then
        return
    end
    local deadline = ngx.now() + 10 + left / 16384
    local socket = ngx.req.socket()
    if not socket then
        return ngx.exit(400)
    end
    ngx.req.init_body(inMemory)
    while left > 0 do
        local wait = deadline - ngx.now()
        if wait <= 0 then
            return ngx.exit(408)
        end
        -- Never longer than nginx's own wait between two reads.
        socket:settimeout(math.min(wait, 10) * 1000)
        local data = socket:receiveany(math.min(left, 65536))
        if not data then
            return ngx.exit(408)
        end
        ngx.req.append_body(data)
        left = left - #data
    end
    ngx.req.finish_body()
end

return {bound = bound, inFile = inFile, read = read}
