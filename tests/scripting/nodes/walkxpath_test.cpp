// A script walking the whole of a 10,000-entry fixture dictionary of each shape through the node
// bindings counts what xmllint's XPath counts in the dictionary's native XML: element nodes per
// element name, text nodes, each cross-reference (entry ID and type, in document order) and every
// sense's attribute values (GetAttributeSByID; GetAttributeDisplayAsString gives a text for each).
#include <gtest/gtest.h>

#include <lua.hpp>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "scripting/runtime/binding.h"

// One Lua chunk walks the dictionary and returns a single text listing whose lines begin with a
// keyword; the C++ side splits that listing and puts the same questions to xmllint about a file
// written from the same document. Element and text totals are checked one at a time, while
// cross-references and senses are collected into lists whose order counts too. The chunk reads two
// globals, root and senseAttributes, which the test must set before running it. The Lua state is
// closed before the comparing starts, so the listing string is all that passes from one half to
// the other.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

// The walk begins with the children of root, so root itself is not counted. The order table keeps
// names as first met, because pairs gives no fixed order. Text of nothing but whitespace is left
// out by the %S search. A sense line starts with the ID and leaves out empty values, as in "sense
// 17 Name=x".
const char* const kWalk = R"(
local counts, order, texts, refs, values = {}, {}, 0, {}, {}
local function walk(n)
  for i = 0, n:GetNumChildren() - 1 do
    local c = n:GetChild(i)
    local class = c:GetClassType()
    if class == NODE_TEXTNODE or class == NODE_CDATA then
      if tolua.cast(c, "zcText"):GetText():find("%S") then texts = texts + 1 end
    elseif c:IsElementNode() then
      local name = c:GetElementName()
      if not counts[name] then counts[name] = 0 order[#order + 1] = name end
      counts[name] = counts[name] + 1
      if class == NODE_REFERENCES then
        local r = tolua.cast(c, "zcReferences")
        for k = 0, r:GetNumRefEntries() - 1 do refs[#refs + 1] = r:GetRefEntryID(k) .. " " .. r:GetRefType(k) end
      end
      if c:GetElementTypeID() == NODE_SENSE then
        local line = {tostring(c:GetID())}
        for _, a in ipairs(senseAttributes) do
          local v = c:GetAttributeSByID(a.id)
          assert(type(c:GetAttributeDisplayAsString(c:GetAttributeDescriptor(a.index))) == "string")
          if v ~= "" then line[#line + 1] = a.name .. "=" .. v end
        end
        values[#values + 1] = table.concat(line, " ")
      end
    end
    walk(c)
  end
end
walk(root)
local out = {}
for _, name in ipairs(order) do out[#out + 1] = "element " .. name .. " " .. counts[name] end
out[#out + 1] = "text " .. texts
for _, r in ipairs(refs) do out[#out + 1] = "ref " .. r end
for _, v in ipairs(values) do out[#out + 1] = "sense " .. v end
return table.concat(out, "\n")
)";

// Returns what the command wrote to standard output. The exit status is dropped, and a command
// that cannot be started gives an empty string, so callers notice a failure only through the text
// they compare.
std::string Shell(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buf[65536];
    size_t n;
    // The pipe is tested before each read because popen may give null; unique_ptr does not call
    // pclose on null either.
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0)
        out.append(buf, n);
    return out;
}

std::string Unescape(std::string s)
{
    // The ampersand comes last on purpose: "&amp;lt;" must end as "&lt;". Were it replaced first,
    // the next pass would turn the result into "<".
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                                            {"&apos;", "'"}, {"&amp;", "&"}};
    // The position moves past each replacement, so a new "&" is not read again: "&amp;amp;"
    // becomes "&amp;" and stays so.
    for (const auto& [from, to] : entities)
        for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += std::strlen(to))
            s.replace(at, std::strlen(from), to);
    return s;
}

/// The name="value" pairs xmllint prints for an attribute XPath, in document order.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& xmllintOut)
{
    std::vector<std::pair<std::string, std::string>> out;
    // The raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote. A value runs to the next double quote, so the input id="12" after a
    // space gives the pair id and 12.
    static const std::regex pair(R"re(\s([A-Za-z_:][-A-Za-z0-9_.:]*)="([^"]*)")re");
    for (auto it = std::sregex_iterator(xmllintOut.begin(), xmllintOut.end(), pair); it != std::sregex_iterator(); ++it)
        out.emplace_back((*it)[1], Unescape((*it)[2]));
    return out;
}

class WalkXPath : public ::testing::TestWithParam<zeFixtureShape>
{
};

TEST_P(WalkXPath, AScriptsWalkCountsWhatXPathCountsInTheNativeXML)
{
    // This comes before any set-up, so a skipped run has neither a file nor a Lua state to clear
    // away.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint missing";
    zcDocument doc;
    zBuildFixtureDictionary(doc, 10'000, 1, GetParam());
    // The process ID keeps test programs running side by side from sharing a file. Both shapes use
    // the same name within one process, one after the other.
    const std::filesystem::path xml =
        std::filesystem::temp_directory_path() / ("walkxpath-" + std::to_string(::getpid()) + ".xml");
    ASSERT_TRUE(zWriteNativeXMLFile(&doc, xml.wstring()));

    ASSERT_TRUE(zLuaInit());
    std::string listing;
    {
        // Everything done with g_pLua happens under this lock, and the block ends it before
        // zLuaDone closes the state.
        zcLuaLock lock;
        lua_State* L = g_pLua;
        ASSERT_TRUE(zLuaRuntimeOpen(L));
        zLuaOpenPackageCore_Zedra(L);
        zLuaPushObject(L, doc.GetDictionary(), "zcNode");
        lua_setglobal(L, "root");
        const zcElement* sense = doc.GetDTD()->GetElementByID(ELEMID_SENSE);
        // Builds a Lua array of tables with id, index and name. The index stays zero-based for
        // GetAttributeDescriptor, while the slot is one higher because ipairs starts at 1:
        // attribute 0 sits in slot 1 with index 0.
        lua_newtable(L);
        for (unsigned i = 0; i < sense->GetNumAttributes(); ++i) {
            lua_newtable(L);
            lua_pushinteger(L, sense->GetAttribute(i)->GetID());
            lua_setfield(L, -2, "id");
            lua_pushinteger(L, i);
            lua_setfield(L, -2, "index");
            lua_pushstring(L, zToUTF8(std::wstring(sense->GetAttribute(i)->GetName())).c_str());
            lua_setfield(L, -2, "name");
            lua_rawseti(L, -2, static_cast<lua_Integer>(i) + 1);
        }
        lua_setglobal(L, "senseAttributes");
        ASSERT_EQ(luaL_loadstring(L, kWalk), LUA_OK);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
        // The characters belong to Lua, so they are copied into the listing before the pop lets
        // the collector take them.
        listing = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    zLuaDone();

    const std::string file = "'" + xml.string() + "'";
    // The expression goes between single quotes in a shell command and so must not contain one.
    // Trailing whitespace is cut so that "12" and a line break equals the script's "12"; a failed
    // query gives an empty text, which matches no count.
    auto xpathCount = [&](const std::string& xpath) {
        std::string out = Shell("xmllint --xpath '" + xpath + "' " + file + " 2>/dev/null");
        while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back())))
            out.pop_back();
        return out;
    };
    std::istringstream lines(listing);
    std::string line;
    std::vector<std::string> refs, senses;
    int elementNames = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "element") {
            std::string name, count;
            words >> name >> count;
            ++elementNames;
            // Only names the script met are asked about. The query takes descendants of Database,
            // as the walk takes descendants of root.
            EXPECT_EQ(xpathCount("count(/*/Database//" + name + ")"), count) << name;
        } else if (kind == "text") {
            std::string count;
            words >> count;
            // The predicate is false for text made of whitespace alone, which is the counterpart
            // of the script's %S search.
            EXPECT_EQ(xpathCount("count(/*/Database//text()[normalize-space()])"), count) << "text nodes";
        } else if (kind == "ref") {
            // Cuts the four characters of "ref ", so "ref 12 3" is kept as "12 3".
            refs.push_back(line.substr(4));
        } else if (kind == "sense") {
            senses.push_back(line.substr(6));
        }
    }
    // Without this an empty listing would pass, since the loop above would have compared nothing.
    EXPECT_GT(elementNames, 3);
    EXPECT_EQ(xpathCount("count(/*/Database)"), "1");

    // Cross-references: each item's entry ID and type, in document order.
    std::vector<std::string> xmlRefs;
    // The union comes out as one flat run of attributes in document order. Reading it by twos
    // needs both attributes on every reflemma, with lemmaid before type.
    const auto refAttrs = Attributes(Shell("xmllint --xpath '//reflemma/@lemmaid | //reflemma/@type' " + file));
    for (size_t i = 0; i + 1 < refAttrs.size(); i += 2)
        xmlRefs.push_back(refAttrs[i].second + " " + refAttrs[i + 1].second);
    EXPECT_EQ(refs, xmlRefs);
    // Two empty lists are equal, so the shape expected to hold references must prove that it has
    // some.
    if (GetParam() == zeFixtureShape::Rich)
        EXPECT_FALSE(refs.empty());

    // Every sense's values: its ID, then each non-empty attribute in the element type's order; the
    // file holds list items by their IDs, which its structure part names.
    std::map<std::string, std::string> itemNames;
    const auto items = Attributes(Shell("xmllint --xpath '//dtdlistitem/@id | //dtdlistitem/@name' " + file));
    for (size_t i = 0; i + 1 < items.size(); i += 2)
        itemNames[items[i].second] = items[i + 1].second;
    std::vector<std::string> listAttributes;
    const zcElement* senseType = doc.GetDTD()->GetElementByID(ELEMID_SENSE);
    for (unsigned i = 0; i < senseType->GetNumAttributes(); ++i)
        if (const zeType t = senseType->GetAttribute(i)->GetType(); t == ATTR_LIST || t == ATTR_LISTN || t == ATTR_LISTNS)
            listAttributes.push_back(zToUTF8(std::wstring(senseType->GetAttribute(i)->GetName())));
    // Turns the IDs in a value into names joined by commas without spaces, the form the script's
    // values are compared in: with 3 named a and 7 named b, a value holding 3 and 7 gives "a,b".
    auto named = [&](const std::string& ids) {
        std::string out;
        static const std::regex id("[0-9]+");
        for (auto it = std::sregex_iterator(ids.begin(), ids.end(), id); it != std::sregex_iterator(); ++it)
            out += (out.empty() ? "" : ",") + itemNames[it->str()];
        return out;
    };
    std::vector<std::string> xmlSenses;
    // The attributes of all senses arrive as one run, and each id opens a new line that the
    // following values extend: id 5, then Name x, gives "5 Name=x". This needs id first in each
    // Sense and the rest in the element type's order, since whole lines are compared.
    for (const auto& [name, value] : Attributes(Shell("xmllint --xpath '/*/Database//Sense/@*' " + file))) {
        const bool list = std::find(listAttributes.begin(), listAttributes.end(), name) != listAttributes.end();
        if (name == "id")
            xmlSenses.push_back(value);
        else if (!xmlSenses.empty() && !value.empty())
            xmlSenses.back() += " " + name + "=" + (list ? named(value) : value);
    }
    EXPECT_EQ(senses.size(), xmlSenses.size());
    size_t differ = 0;
    // Stops at the shorter list, which is why the sizes are compared separately. Only the first
    // three differing senses are printed, but all are counted: ten differences give three messages
    // and a total of 10.
    for (size_t i = 0; i < senses.size() && i < xmlSenses.size(); ++i)
        if (senses[i] != xmlSenses[i] && differ++ < 3)
            ADD_FAILURE() << "script: " << senses[i] << "\nxmllint: " << xmlSenses[i];
    EXPECT_EQ(differ, 0u);
    std::filesystem::remove(xml);
}

INSTANTIATE_TEST_SUITE_P(BothShapes, WalkXPath, ::testing::Values(zeFixtureShape::Rich, zeFixtureShape::Short),
                         [](const auto& info) { return std::string(zFixtureShapeName(info.param)); });
}  // namespace
