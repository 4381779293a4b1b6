-- Reads a request's body for the front within a whole time fit to its size:
-- 10 s, and as long again as the body takes at 16 KiB a second. nginx itself
-- bounds only the time between two reads, so a body sent a byte now and then
-- would hold its places for as long as its sender liked.
local length = tonumber(ngx.var.http_content_length) or 0
if length <= 0 then
    return
end
local deadline = ngx.now() + 10 + length / 16384
local socket = ngx.req.socket()
if not socket then
    return ngx.exit(400)
end
ngx.req.init_body(16384)
local left = length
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
