/*
 * Turns a node tree into JSON text and JSON text back into dictionary entries. Reading goes in two
 * stages: a handler for the RapidJSON reader first builds plain intermediate objects and checks
 * their shape, then BuildNode makes document nodes from them and checks names and values against
 * the DTD. No document node is made until the whole text has parsed. The result is all or nothing:
 * one bad object discards every entry built before it. Byte offsets are carried through both
 * stages so that an error can be reported by line and column.
 */
#include "editor/server/entryjson.h"

#include <memory>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
// After the reader: included first, the messages header names the library's inner headers by a
// path ("error/../internal") that the sanitizer build's ignore list would not know.
#include <rapidjson/error/en.h>

#include "editor/server/rpctree.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/utf.h"

namespace {

// Bounds the recursion of the export. The root has depth 0, so a node at depth 200 is still
// written, but without its children.
constexpr int kMaxDepth = 200;

zcRPCTree NodeTree(zcNode* node, int depth)
{
    zcRPCTree tree;
    // Both kinds become an object with only a "text" member; having no "element" is what marks it
    // as text when read back.
    if (node->IsKindOfClass(NODE_TEXTNODE) || node->IsKindOfClass(NODE_CDATA)) {
        tree.Put(L"text", static_cast<zcText*>(node)->GetText());
        return tree;
    }
    zcElement* elem = node->GetElement();
    tree.Put(L"id", std::to_wstring(node->GetID()));
    tree.Put(L"element", elem ? elem->GetName() : L"");
    zcRPCTree attributes;
    // Attributes with an empty display value are left out, and a node without an element gets
    // none.
    for (unsigned i = 0; elem && i < elem->GetNumAttributes(); ++i) {
        const zcAttribute* attr = elem->GetAttribute(i);
        const std::wstring value = node->GetAttributeDisplayAsString(attr);
        if (attr && !value.empty())
            attributes.PutMember(attr->GetName(), [&] {
                zcRPCTree leaf;
                leaf.SetValue(value);
                return leaf;
            }());
    }
    if (!attributes.Empty())
        tree.PutMember(L"attributes", std::move(attributes));
    zcRPCTree children;
    for (zcNode* child : node->GetChildren())
        if (depth < kMaxDepth)
            children.Add(L"", L"") = NodeTree(child, depth + 1);
    if (!children.Empty())
        tree.PutMember(L"children", std::move(children));
    return tree;
}

}  // namespace

// A null node gives an empty object rather than an error.
std::wstring zGenerateEntryJSON(zcNode* node)
{
    return node ? zFromUTF8(NodeTree(node, 0).ToJSON()) : L"{}";
}

namespace {

// One object of the text as read, before any node exists.
struct zsJSONNode {
    // Counted in bytes from the start of the parsed stream, thus after a byte order mark; SetPlace
    // callers add the mark's length back.
    size_t nOffset = 0;
    int nDepth = 0;
    // Separate flags rather than a test for empty strings, so that "text": "" still counts as a
    // text object.
    bool bText = false;
    bool bElement = false;
    std::string sText;
    std::string sElement;
    std::vector<std::pair<std::string, std::string>> aAttributes;
    std::vector<std::unique_ptr<zsJSONNode>> aChildren;
};

// Builds zsJSONNode trees from the reader's events; refuses anything outside the vocabulary.
class zcEntryJSONHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, zcEntryJSONHandler> {
public:
    // Must be the very stream the reader consumes, as its position gives the offsets, and must
    // outlive the handler, which keeps only a reference.
    explicit zcEntryJSONHandler(const rapidjson::MemoryStream& stream) : m_Stream(stream) {}

    std::vector<std::unique_ptr<zsJSONNode>> m_aTop;
    std::string m_sRefusal;  // why the handler stopped the reader

    bool StartObject()
    {
        // The reader calls before it takes the "{": the stream stands on it.
        const size_t at = m_Stream.Tell();
        // An object starts a node at the top of the text, in the top array or in a "children"
        // array, so a single entry needs no array around it.
        if (m_aFrames.empty() || m_aFrames.back().kind == Kind::TopArray || m_aFrames.back().kind == Kind::Children) {
            const int depth = m_aFrames.empty() || m_aFrames.back().kind == Kind::TopArray ? 0 : m_aFrames.back().node->nDepth + 1;
            // The limit also bounds the recursion in BuildNode and in the destruction of the
            // intermediate tree.
            if (depth > kEntryJSONMaxDepth)
                return Refuse("nodes nest deeper than " + std::to_string(kEntryJSONMaxDepth) + " levels");
            auto node = std::make_unique<zsJSONNode>();
            node->nOffset = at;
            node->nDepth = depth;
            // The pointer stays valid when the vectors grow, since they move only the owning
            // pointers and not the nodes.
            zsJSONNode* raw = node.get();
            (m_aFrames.empty() || m_aFrames.back().kind == Kind::TopArray ? m_aTop : m_aFrames.back().node->aChildren)
                .push_back(std::move(node));
            m_aFrames.push_back({Kind::Object, raw, {}});
            return true;
        }
        Frame& f = m_aFrames.back();
        if (f.kind == Kind::Object && f.key == "attributes") {
            m_aFrames.push_back({Kind::Attributes, f.node, {}});
            return true;
        }
        return Refuse("an object is not expected here");
    }
    bool EndObject(rapidjson::SizeType)
    {
        // Copied, because the pop destroys the frame. The end of an "attributes" object arrives
        // here too and skips the node checks.
        const Frame f = m_aFrames.back();
        m_aFrames.pop_back();
        if (f.kind == Kind::Object) {
            // Equal flags mean both or neither member was seen. This can be judged only at the
            // end, since members may come in any order.
            if (f.node->bText == f.node->bElement)
                return Refuse(f.node->bText ? "an object has both \"text\" and \"element\""
                                            : "an object has neither \"element\" nor \"text\"");
            // Looks at what was collected, so an empty "children" array in a text object passes.
            if (f.node->bText && (!f.node->aAttributes.empty() || !f.node->aChildren.empty()))
                return Refuse("a text object has attributes or children");
        }
        if (!m_aFrames.empty() && m_aFrames.back().kind == Kind::Object)
            m_aFrames.back().key.clear();
        return true;
    }
    bool StartArray()
    {
        if (m_aFrames.empty()) {
            m_aFrames.push_back({Kind::TopArray, nullptr, {}});
            return true;
        }
        Frame& f = m_aFrames.back();
        if (f.kind == Kind::Object && f.key == "children") {
            m_aFrames.push_back({Kind::Children, f.node, {}});
            return true;
        }
        return Refuse("an array is not expected here");
    }
    bool EndArray(rapidjson::SizeType)
    {
        m_aFrames.pop_back();
        if (!m_aFrames.empty() && m_aFrames.back().kind == Kind::Object)
            m_aFrames.back().key.clear();
        return true;
    }
    bool Key(const char* str, rapidjson::SizeType len, bool)
    {
        Frame& f = m_aFrames.back();
        std::string key(str, len);
        // Only node objects have a fixed set of members. Attribute names pass here and are looked
        // up in the element by BuildNode.
        if (f.kind == Kind::Object && key != "id" && key != "element" && key != "text" && key != "attributes" &&
            key != "children")
            return Refuse("unknown member \"" + key + "\"");
        f.key = std::move(key);
        return true;
    }
    bool String(const char* str, rapidjson::SizeType len, bool) { return Scalar(std::string(str, len)); }
    // Numbers arrive as their source text, so an attribute written as 1.50 stays "1.50" and is not
    // reformatted.
    bool RawNumber(const char* str, rapidjson::SizeType len, bool) { return Scalar(std::string(str, len)); }
    // The base handler sends events not overridden here, such as true, false and null, to this
    // method.
    bool Default() { return Refuse("a value of this kind is not expected here"); }

private:
    enum class Kind { TopArray, Object, Attributes, Children };
    struct Frame {
        Kind kind;
        zsJSONNode* node;
        std::string key;
    };
    std::vector<Frame> m_aFrames;
    const rapidjson::MemoryStream& m_Stream;

    bool Refuse(std::string why)
    {
        // Returning false makes the reader stop with a general termination error; the stored
        // reason is what the user gets instead.
        m_sRefusal = std::move(why);
        return false;
    }
    bool Scalar(std::string value)
    {
        // No frame is open when the whole text is a bare value such as 5.
        if (m_aFrames.empty())
            return Refuse("the text holds no entry object");
        Frame& f = m_aFrames.back();
        if (f.kind == Kind::Attributes) {
            f.node->aAttributes.emplace_back(f.key, std::move(value));
            return true;
        }
        if (f.kind != Kind::Object)
            return Refuse("a value is not expected here");
        // Accepted so that exported text can be read back, but dropped: the made nodes do not take
        // over this ID.
        if (f.key == "id")
            return true;
        if (f.key == "element") {
            f.node->bElement = true;
            f.node->sElement = std::move(value);
            return true;
        }
        if (f.key == "text") {
            f.node->bText = true;
            f.node->sText = std::move(value);
            return true;
        }
        // Reached for "attributes" or "children" given a string or number.
        return Refuse("member \"" + f.key + "\" takes no plain value");
    }
};

void SetPlace(const std::string& utf8, size_t offset, zsEntryJSONError& error)
{
    error.nOffset = offset;
    error.nLine = 1;
    error.nColumn = 1;
    for (size_t i = 0; i < offset && i < utf8.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a column is a
        // code point: a two-byte "é" moves it by one.
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '\n') {
            ++error.nLine;
            error.nColumn = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++error.nColumn;
        }
    }
}

// The nodes of one read object; false with the reason and the object's offset on a problem.
zcNode* BuildNode(const zsJSONNode& in, zcDocument* doc, zcDTD* dtd, std::wstring& why, size_t& at)
{
    // Set on entry to every call. A failing child returns at once through its parents, so the
    // offset left behind is that of the object with the problem.
    at = in.nOffset;
    if (in.bText)
        return doc->AllocateTextNodeWithValue(zFromUTF8(in.sText));
    const std::wstring name = zFromUTF8(in.sElement);
    zcElement* elem = dtd->FindElementByName(name.c_str());
    if (!elem) {
        why = L"unknown element \"" + name + L"\"";
        return nullptr;
    }
    zcNode* node = doc->AllocateElement(elem);
    if (!node) {
        why = L"no node could be made for element \"" + name + L"\"";
        return nullptr;
    }
    for (const auto& [attrName, value] : in.aAttributes) {
        const std::wstring an = zFromUTF8(attrName);
        const std::wstring text = zFromUTF8(value);
        zcAttribute* attr = elem->FindAttributeByName(an.c_str());
        if (!attr) {
            why = L"element \"" + name + L"\" has no attribute \"" + an + L"\"";
            doc->DeleteTreeFromMem(node);
            return nullptr;
        }
        // A fixed attribute is never set; the text may only repeat the value the node already
        // shows.
        if (attr->GetDefaultType() == ATTRDEF_FIXED) {
            if (node->GetAttributeDisplayAsString(attr) == text)
                continue;
            why = L"fixed attribute \"" + an + L"\" of \"" + name + L"\" cannot be \"" + text + L"\"";
            doc->DeleteTreeFromMem(node);
            return nullptr;
        }
        // The value is read back after setting, so one that was accepted but changed on the way is
        // refused as well.
        if (!node->SetAttributeDisplayByString(attr, text.c_str(), false, L",") ||
            node->GetAttributeDisplayAsString(attr) != text) {
            why = L"invalid value \"" + text + L"\" for attribute \"" + an + L"\" of \"" + name + L"\"";
            doc->DeleteTreeFromMem(node);
            return nullptr;
        }
    }
    for (const auto& child : in.aChildren) {
        zcNode* made = BuildNode(*child, doc, dtd, why, at);
        if (!made) {
            // Children attached earlier go with the node. On every failure the call frees what it
            // made, so the caller has nothing to clean up.
            doc->DeleteTreeFromMem(node);
            return nullptr;
        }
        node->AddChildLast(made);
    }
    return node;
}

}  // namespace

bool zParseEntryJSON(const std::string& utf8, zcDocument* doc, std::vector<zcEntry*>& entries, zsEntryJSONError* error)
{
    // Cleared first, so that after any failure the caller holds no entries.
    entries.clear();
    zsEntryJSONError local;
    zsEntryJSONError& err = error ? *error : local;
    err = zsEntryJSONError();
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd) {
        err.sReason = L"the document has no structure";
        return false;
    }
    size_t skip = 0;
    // The mark is skipped by hand, because the JSON grammar does not allow it before the value.
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0)
        skip = 3;
    rapidjson::MemoryStream stream(utf8.data() + skip, utf8.size() - skip);
    zcEntryJSONHandler handler(stream);
    rapidjson::Reader reader;
    // The iterative mode keeps nesting on the reader's own stack, so deep text cannot exhaust the
    // call stack before the depth limit stops it. Badly encoded UTF-8 is an error.
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag |
                     rapidjson::kParseNumbersAsStringsFlag>(stream, handler);
    if (result.IsError()) {
        SetPlace(utf8, result.Offset() + skip, err);
        // A reason from the handler goes first; the library's message serves for plain syntax
        // errors.
        err.sReason = !handler.m_sRefusal.empty() ? zFromUTF8(handler.m_sRefusal)
                                                  : zFromUTF8(rapidjson::GetParseError_En(result.Code()));
        return false;
    }
    // Collects the finished entries until all have succeeded. An empty array makes none and still
    // returns true.
    std::vector<zcEntry*> made;
    for (const auto& top : handler.m_aTop) {
        std::wstring why;
        size_t at = top->nOffset;
        zcNode* node = BuildNode(*top, doc, dtd, why, at);
        if (node && !node->IsKindOfClass(NODE_ENTRY)) {
            why = L"a top-level object is not an entry";
            // BuildNode left the offset at the last descendant it built; the error belongs to the
            // top-level object.
            at = top->nOffset;
            doc->DeleteTreeFromMem(node);
            node = nullptr;
        }
        if (!node) {
            for (zcEntry* entry : made)
                doc->DeleteTreeFromMem(entry);
            SetPlace(utf8, at + skip, err);
            err.sReason = why;
            return false;
        }
        made.push_back(static_cast<zcEntry*>(node));
    }
    entries = std::move(made);
    return true;
}
