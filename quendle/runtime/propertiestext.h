#pragma once
// A property set as stored text: the native file keeps it in its own part, a database in a data
// block of its blocks table. One line per held property,
//   <property type=".." metatype=".." path=".." key=".." default=".." help=".." value=".."/>
// inside <properties>, attribute values escaped as XML (control characters as character
// references), the whole in UTF-8.
#include <string>
#include <vector>

class zcProperties;

/// The held properties of `props` (none when null) as text; only declared ones are left out.
std::string zPropertiesToXML(const zcProperties* props);

/// Declares and sets in `props` every property the text holds, each marked held (a stored value
/// is written again whatever it is). A line that does not parse, a cut-off text or a value that
/// does not fit its type adds a message to `errors` and sets nothing for that line.
void zPropertiesFromXML(zcProperties* props, const std::string& utf8, std::vector<std::wstring>& errors);
