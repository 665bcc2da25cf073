-- Both routes of the load. With TARVIK_CARGA_PRIMEIRO set, each request issues the next
-- sale (run with one thread: its connections share the counter). done() prints one line
-- the load program reads: requests, errors (connect read write status timeout), and
-- latency p50 p99 max in microseconds.
local primeiro = tonumber(os.getenv("TARVIK_CARGA_PRIMEIRO") or "")
if primeiro then
  local proximo = primeiro
  request = function()
    local corpo = '{"codmov": ' .. proximo .. '}'
    proximo = proximo + 1
    return wrk.format("POST", "/Sat", {["Content-Type"] = "application/json"}, corpo)
  end
end

done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULTADO %d %d %d %d %d %d %.0f %.0f %.0f\n", summary.requests,
    e.connect, e.read, e.write, e.status, e.timeout,
    latency:percentile(50), latency:percentile(99), latency.max))
end
