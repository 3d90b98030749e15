-- Sends messages to a running milter over one connection, one after
-- another, and writes what the milter answered to each.
--
--   MILTER_SOCKET=unix:/path MILTER_LIST=list MILTER_RESULTS=out miltertest -s send_messages.lua
--
-- The list names one message a line: STEM, whose headers are in STEM.hdrs
-- (name NUL value NUL, the value as it stands after the colon, from one
-- space on) and whose body is STEM.body. (miltertest cannot send a message
-- without a header or without a body: it makes up a From field and a body
-- for one; such messages go through Postfix in postfix_delivery.) The
-- results hold one line a message, fields separated by tabs:
--   STEM  REPLY  SCORE  STATUS  FLAG  FLAG-DELETED
-- REPLY the milter's last reply as a character (a accept, r reject, t
-- tempfail, c continue), "-" for a field not added, FLAG-DELETED yes or no.

local socket = assert(os.getenv("MILTER_SOCKET"), "MILTER_SOCKET")
local list = assert(os.getenv("MILTER_LIST"), "MILTER_LIST")
local results = assert(io.open(assert(os.getenv("MILTER_RESULTS"), "MILTER_RESULTS"), "wb"))

local function slurp(path)
  local file = io.open(path, "rb")
  if file == nil then return nil end
  local bytes = file:read("a")
  file:close()
  return bytes
end

local function check(result, step)
  if result ~= nil then error(step .. ": " .. tostring(result)) end
end

mt.set_timeout(20)
local conn = mt.connect(socket, 40, 0.25)
if conn == nil then error("cannot connect to " .. socket) end
-- A value is sent without the space after the colon: miltertest puts it
-- back when the milter asks for values as they stand (SMFIP_HDR_LEADSPC),
-- as Sendmail does, and the milter writes it itself when it does not.
local leadingSpace = mt.test_option(conn, SMFIP_HDR_LEADSPC)

local function added(name)
  local value = mt.getheader(conn, name, 0)
  if value == nil then return "-" end
  if leadingSpace then value = value:gsub("^ ", "") end
  return value
end

local count = 0
for stem in io.lines(list) do
  count = count + 1
  mt.macro(conn, SMFIC_MAIL, "i", "Q" .. count)
  check(mt.mailfrom(conn, "sender@example.test"), "mailfrom " .. stem)
  local headers = assert(slurp(stem .. ".hdrs"), stem .. ".hdrs")
  for name, value in headers:gmatch("([^%z]*)%z ([^%z]*)%z") do
    check(mt.header(conn, name, value), "header " .. stem)
  end
  check(mt.eoh(conn), "eoh " .. stem)
  local body = slurp(stem .. ".body")
  if body ~= nil then
    -- libmilter's chunks are at most 65,535 bytes.
    for start = 1, #body, 65535 do
      check(mt.bodystring(conn, body:sub(start, start + 65534)), "body " .. stem)
    end
  end
  check(mt.eom(conn), "eom " .. stem)
  local reply = mt.getreply(conn)
  local flagDeleted = mt.eom_check(conn, MT_HDRDELETE, "X-Spam-Flag") and "yes" or "no"
  results:write(table.concat({stem, string.char(reply), added("X-Brenwick-Score"),
                              added("X-Spam-Status"), added("X-Spam-Flag"), flagDeleted}, "\t"),
                "\n")
end
results:close()
mt.disconnect(conn)
