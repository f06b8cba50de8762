// Text helpers shared by the native XML writer and reader (internal to quendle_xml).
#pragma once

#include <string>

namespace zdxml {

// Default-type words of the ATTDATA comment, by zeDefaultType.
extern const wchar_t* const kDefaultTypeWords[13];

// The comment before the DOCTYPE of a structure that has no section type (that of a document
// read from an XML file of any vocabulary, whose root element is the dictionary node): its
// element types are only those declared, each with the model of its child relations.
inline constexpr const wchar_t* kGenericStructureMark = L"GenericXMLStructure: ON";
// The comment after the DOCTYPE of a document whose dictionary node holds nodes other than
// sections: text and elements other than sections in the dictionary element are its nodes, and
// nothing is written between its children for layout.
inline constexpr const wchar_t* kDictionaryNodesMark = L"DictionaryNodes: ON";
// The comment in the DOCTYPE that stands for one of the five entities XML predeclares (which a
// declaration cannot give a document) where the document's entity list holds it: the mark, the
// name and the hex digits of the value's UTF-8, e.g. "PredefinedEntity: lt 3C".
inline constexpr const wchar_t* kPredefinedEntityMark = L"PredefinedEntity:";
bool IsPredefinedEntityName(const std::wstring& name);

// Escapes text for element content (& < >) or an attribute value (also " and line breaks and
// tabs as character references). Characters XML 1.0 cannot carry are dropped.
std::wstring Esc(const std::wstring& text, bool attribute);
// An entity value whose replacement text expands to `text` itself wherever the entity is used:
// & < > as predefined entities, " % as character references (the reader unescapes the
// replacement text once).
std::wstring EscEntityValue(const std::wstring& text);
// Makes text safe inside a comment ("--" broken up).
void MakeCommentSafe(std::wstring& text);
// Style and script texts travel on one line: line break as \n, tab as \t.
std::wstring EscapeStyleText(const std::wstring& text);
std::wstring UnescapeStyleText(const std::wstring& text);

// Attribute types whose name cannot be an XML attribute name here (not an XML name, a name with
// a namespace colon or beginning with "xmlns", "id", which carries node IDs, or a name that
// itself begins with the alias prefix) are declared and written under the alias
// "zedralex__attr__" + the upper-case hex of the name's UTF-8 bytes. Other names, and names
// with the predeclared "xml:" prefix ("xml:lang"), are returned unchanged; files that carry
// such a name as an alias still read.
std::wstring AttrXMLName(const std::wstring& name);
// The attribute name an XML attribute name stands for: the decoded name of an alias, otherwise
// the name itself. `aliased` (when given) tells which.
std::wstring AttrNameFromXML(const std::wstring& xmlName, bool* aliased = nullptr);
// The same without a copy for the names that are no alias: `xmlName` itself, or the decoded name
// placed in `buf`.
const std::wstring& AttrNameFromXML(const std::wstring& xmlName, std::wstring& buf);

}  // namespace zdxml
