-- Writes what the script package registered to the file named by ZD_LUA_DUMP, one sorted line
-- each: every constant with its value, every class with its type, base, collector, constructor
-- and delete, every member and global variable name.
local lines = {}
local function add(s) lines[#lines + 1] = s end

local function isclass(t)
  return type(t) == "table" and rawget(t, ".collector") ~= nil
end

local function class_line(name, t, outer)
  local chain = rawget(t, ".chain")
  local base = chain and rawget(chain, "__name") or "-"
  add(string.format("class %s type=%s base=%s collector=%s new=%s delete=%s%s", name, rawget(t, "__name"), base,
    rawget(t, ".collector") and "yes" or "no", rawget(t, "new") and "yes" or "no",
    rawget(t, "delete") and "yes" or "no", outer and (" outer=" .. outer) or ""))
  local get = rawget(t, ".get")
  if get then
    for v in pairs(get) do add(string.format("variable %s %s", rawget(t, "__name"), v)) end
  end
end

for name, value in pairs(_G) do
  if math.type(value) then
    add(string.format("constant %s %s", name, tostring(value)))
  elseif isclass(value) then
    class_line(name, value)
    for inner, t in pairs(value) do
      if type(inner) == "string" and inner:sub(1, 1) ~= "." and isclass(t) then
        class_line(inner, t, rawget(value, "__name"))
      end
    end
  end
end
local meta = getmetatable(_G)
for v in pairs(meta and rawget(meta, ".get") or {}) do add("variable - " .. v) end
table.sort(lines)

function main()
  local path = os.getenv("ZD_LUA_DUMP")
  assert(path, "ZD_LUA_DUMP names no file")
  local f = assert(io.open(path, "w"))
  f:write(table.concat(lines, "\n"), "\n")
  f:close()
end
