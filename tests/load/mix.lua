-- wrk script of the load test: every thread sends the requests of a list in a fixed mix and
-- checks each answer against the answer the same request got on a quiet server.
--
--   wrk -t N -c N ... -s mix.lua URL -- LIST OUT_DIR
--
-- LIST has one request a line, tab-separated:
--   kind  name  weight  method  path  request-body-file|-  authorization|-
--   status  content-type  set-cookie|-  answer-body-file  second-answer-body-file|-
-- The answer must have that status, Content-Type, Set-Cookie ("-": none) and one of the bodies,
-- byte for byte (the second: the answer once a page it reads is replaced by its second version). Each thread owns one connection (N threads, N connections), so a response always belongs
-- to the request the same thread sent last; that gives each request kind its own latency.
-- OUT_DIR receives results.txt (see done), answers-THREAD.txt and, for the first answers that differ,
-- mismatch-THREAD-N.txt (what differed) and mismatch-THREAD-N.body (the body received).
local ffi = require("ffi")
ffi.cdef [[
  typedef struct { long tv_sec; long tv_nsec; } zelto_timespec;
  int clock_gettime(int clock, zelto_timespec* time);
]]
local clock_monotonic = 1
local timespec = ffi.new("zelto_timespec")
local function now_ms()
  ffi.C.clock_gettime(clock_monotonic, timespec)
  return tonumber(timespec.tv_sec) * 1000 + tonumber(timespec.tv_nsec) / 1e6
end

local function read_file(path)
  local file = assert(io.open(path, "rb"), "cannot read " .. path)
  local text = file:read("*a")
  file:close()
  return text
end

local function split_tabs(line)
  local fields = {}
  for field in (line .. "\t"):gmatch("([^\t]*)\t") do fields[#fields + 1] = field end
  return fields
end

-- Main state: every thread, to gather their counts when the run is over.
local threads = {}
local thread_count = 0
function setup(thread)
  thread_count = thread_count + 1
  thread:set("thread_id", thread_count)
  threads[#threads + 1] = thread
end

-- Thread state.
local entries = {}
local schedule = {}
local position = 0
local current = nil
local sent_at = 0
out_dir = "."
local kept_mismatches = 0
local max_kept_mismatches = 5
-- One line per answer, "KIND MILLISECONDS 0|1|2" (1: it differed, 2: the second answer), in
-- OUT_DIR/answers-THREAD.txt;
-- written line by line, as a thread's state is never closed before done() reads the files.
local answers = nil

function init(args)
  local list = assert(args[1], "usage: -- LIST OUT_DIR")
  out_dir = args[2] or "."
  for line in io.lines(list) do
    if line ~= "" then
      local f = split_tabs(line)
      local headers = {}
      if f[6] ~= "-" then headers["Content-Type"] = "application/x-www-form-urlencoded" end
      if f[7] ~= "-" then headers["Authorization"] = f[7] end
      local body = f[6] ~= "-" and read_file(f[6]) or nil
      entries[#entries + 1] = {
        kind = f[1], name = f[2], weight = tonumber(f[3]),
        request = wrk.format(f[4], f[5], headers, body),
        status = tonumber(f[8]), content_type = f[9], cookie = f[10],
        body = read_file(f[11]),
        second_body = f[12] ~= "-" and read_file(f[12]) or nil,
      }
    end
  end
  -- Heavier kinds come more often: round r takes every entry whose weight is at least r.
  local rounds = 0
  for _, entry in ipairs(entries) do rounds = math.max(rounds, entry.weight) end
  for round = 1, rounds do
    for index, entry in ipairs(entries) do
      if entry.weight >= round then schedule[#schedule + 1] = index end
    end
  end
  -- Threads start at different places of the mix, so every kind runs at the same time as others.
  position = ((thread_id or 1) * 7) % #schedule
  answers = assert(io.open(string.format("%s/answers-%d.txt", out_dir, thread_id or 0), "wb"))
  answers:setvbuf("line")
end

function request()
  position = position % #schedule + 1
  current = entries[schedule[position]]
  sent_at = now_ms()
  return current.request
end

local function header(headers, wanted)
  wanted = wanted:lower()
  for name, value in pairs(headers) do
    if name:lower() == wanted then return value end
  end
  return nil
end

local function keep_mismatch(entry, status, headers, body, what)
  if kept_mismatches >= max_kept_mismatches then return end
  kept_mismatches = kept_mismatches + 1
  local stem = string.format("%s/mismatch-%d-%d", out_dir, thread_id or 0, kept_mismatches)
  local note = assert(io.open(stem .. ".txt", "wb"))
  note:write(string.format("%s %s: %s (status %s, Content-Type %s, Set-Cookie %s, %d bytes; expected %d bytes)\n",
    entry.kind, entry.name, what, tostring(status), tostring(header(headers, "Content-Type")),
    tostring(header(headers, "Set-Cookie")), #body, #entry.body))
  note:close()
  local copy = assert(io.open(stem .. ".body", "wb"))
  copy:write(body)
  copy:close()
end

function response(status, headers, body)
  local elapsed = now_ms() - sent_at
  local entry = current
  if entry == nil then return end
  current = nil
  local what = nil
  local cookie = header(headers, "Set-Cookie") or "-"
  if status ~= entry.status then
    what = "status"
  elseif header(headers, "Content-Type") ~= entry.content_type then
    what = "Content-Type"
  elseif cookie ~= entry.cookie then
    what = "Set-Cookie"
  elseif body ~= entry.body and body ~= entry.second_body then
    what = "body"
  end
  local outcome = 0
  if what then
    outcome = 1
    keep_mismatch(entry, status, headers, body, what)
  elseif body ~= entry.body then
    outcome = 2
  end
  answers:write(string.format("%s %.3f %d\n", entry.kind, elapsed, outcome))
end

local function percentile(sorted, p)
  if #sorted == 0 then return 0 end
  local index = math.max(1, math.ceil(#sorted * p))
  return sorted[index]
end

-- results.txt: one line per kind
--   kind NAME answers N mismatches M seconds S mean_ms X p50_ms X p99_ms X max_ms X
-- (S: answers equal to the second answer)
-- and one line for the run
--   run seconds S requests N mismatches M connect C read R write W status S timeout T
--       p50_ms X p99_ms X max_ms X
function done(summary, latency, requests)
  local kinds = {}
  local total_mismatches = 0
  for _, thread in ipairs(threads) do
    out_dir = thread:get("out_dir")  -- init, which reads the arguments, runs in the threads only
    local path = string.format("%s/answers-%d.txt", out_dir, thread:get("thread_id"))
    for line in io.lines(path) do
      local name, ms, differed = line:match("^(%S+) (%S+) (%d)$")
      local kind = kinds[name] or { count = 0, mismatches = 0, seconds = 0, total_ms = 0, samples = {} }
      kinds[name] = kind
      kind.count = kind.count + 1
      kind.total_ms = kind.total_ms + tonumber(ms)
      kind.samples[#kind.samples + 1] = tonumber(ms)
      if differed == "1" then
        kind.mismatches = kind.mismatches + 1
        total_mismatches = total_mismatches + 1
      elseif differed == "2" then
        kind.seconds = kind.seconds + 1
      end
    end
  end
  local out = assert(io.open(out_dir .. "/results.txt", "wb"))
  local names = {}
  for name in pairs(kinds) do names[#names + 1] = name end
  table.sort(names)
  for _, name in ipairs(names) do
    local kind = kinds[name]
    table.sort(kind.samples)
    out:write(string.format("kind %s answers %d mismatches %d seconds %d mean_ms %.1f p50_ms %.1f p99_ms %.1f max_ms %.1f\n",
      name, kind.count, kind.mismatches, kind.seconds, kind.count > 0 and kind.total_ms / kind.count or 0,
      percentile(kind.samples, 0.5), percentile(kind.samples, 0.99),
      kind.samples[#kind.samples] or 0))
  end
  local errors = summary.errors
  out:write(string.format("run seconds %.3f requests %d mismatches %d connect %d read %d write %d status %d timeout %d p50_ms %.1f p99_ms %.1f max_ms %.1f\n",
    summary.duration / 1e6, summary.requests, total_mismatches, errors.connect, errors.read,
    errors.write, errors.status, errors.timeout, latency:percentile(50) / 1000,
    latency:percentile(99) / 1000, latency.max / 1000))
  out:close()
end
