// The named command interfaces called as links, hex lists and scripts call them: for each
// interface a table of good and bad argument lists with the result each must give; objects only
// by their reference text, never by a number or an address.
#include <gtest/gtest.h>

#include "editor/server/serverstart.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Shared/htmlview/browserkind.h"
#include "Shared/editing/editgate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "quendle/base/log.h"
#include "editor/control/namedinterfaces.h"
#include "Shared/textcommands/websearch.h"
#include "platform/officebridge.h"
#include "editor/control/programevents.h"
#include "editor/control/sectionlinkhook.h"
#include "interfaces_fixture.h"
#include "quendle/base/globals.h"
#include "quendle/model/dtd.h"
#include "quendle/model/highlight.h"
#include "quendle/runtime/properties.h"

namespace {

// One row of the call table. bExpected is the answer ICallMethod must give, not proof of an
// effect: the websearch row with "evilengine" expects true although nothing is opened, so effects
// are checked separately after the loop.
struct SCall
{
    const char* sInterface;
    const char* sMethod;
    std::vector<std::wstring> aArgs;
    bool bExpected;
};

// Builds the text shown when a row fails, such as "controller/PostUICommand(26059x;)". Each wide
// character is narrowed to one char, so an argument outside ASCII comes out garbled here; the call
// itself still gets the wide text.
std::string Describe(const SCall& c)
{
    std::string s = std::string(c.sInterface) + "/" + c.sMethod + "(";
    for (const std::wstring& a : c.aArgs)
        s += std::string(a.begin(), a.end()) + ";";
    return s + ")";
}

// The object's address as decimal digits. Rows pass it in the place of a reference to prove that
// such a number is refused even when it points at a live object.
std::wstring Address(const void* p)
{
    return std::to_wstring(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

// Registration follows the lifetime of SInterfaces: the names resolve while it lives and give null
// once it is gone. The vector comparison fixes the order of registration as well as the set of
// names.
TEST(NamedInterfaces, ControllerInitRegistersTheElevenAndDoneRemovesThem)
{
    // Declared outside the inner block so that the names can still be looked up after the
    // interfaces have been destroyed.
    std::vector<std::string> names;
    {
        // The closing brace of this block destroys the fixture, which is the step under test for
        // the second loop.
        SInterfaces s;
        names = s.controller.GetRegisteredInterfaceNames();
        EXPECT_EQ(names, (std::vector<std::string>{"Launch", "TmpWasFrm", "websearch", "multidoc", "NodeCommand",
                                                   "NodeStats", "WindowCommands", "MiscCommands", "NodeAction", "ElementCommand",
                                                   "Clipboard"}));
        for (const std::string& n : names)
            EXPECT_NE(zcInterfaceRegistry::FindNamedInterface(n), nullptr) << n;
    }
    // A name that still resolved here would hand callers a pointer to an interface whose owner is
    // gone.
    for (const std::string& n : names)
        EXPECT_EQ(zcInterfaceRegistry::FindNamedInterface(n), nullptr) << n;
}

// The rows run in order on one fixture, so their effects add up and the checks after the loop see
// the sum. A new row that posts, copies or changes a setting can therefore alter those later
// expectations.
TEST(NamedInterfaces, StringCallsWithGoodAndBadArguments)
{
    SInterfaces s;
    // References to live objects are made once, before the table. The sense node and the sense
    // element each get their own, so rows can swap them and show that a node reference is refused
    // where an element is wanted, and the reverse.
    const std::wstring entry = s.Ref(s.entry);
    const std::wstring sense = s.Ref(s.sense);
    const std::wstring element = zElementToReference(&s.doc, s.doc.GetDTD()->GetElementByID(ELEMID_SENSE));
    const std::vector<SCall> calls = {
        // "Launch"
        {"Launch", "zdCorpusLinked", {}, true},  // starts the linked-mode server (the program is not found)
        {"Launch", "rm -rf", {}, false},
        // "TmpWasFrm"
        {"TmpWasFrm", "search_f3", {L"house"}, true},
        {"TmpWasFrm", "search_f3", {}, false},
        {"TmpWasFrm", "search_f6", {}, false},
        {"TmpWasFrm", "character_info", {}, false},
        {"TmpWasFrm", "character_info", {L"\u00e9"}, true},
        {"TmpWasFrm", "section/new_entry", {}, false},
        {"TmpWasFrm", "section/new_entry", {L"pear"}, true},
        {"TmpWasFrm", "section/LoadTagged", {}, false},  // no section window whose tags it could load
        {"TmpWasFrm", "excel/inserttext", {}, false},
        {"TmpWasFrm", "word/inserttext", {L"x"}, true},
        {"TmpWasFrm", "linkedmode_corpus/search", {}, false},
        {"TmpWasFrm", "mdm/open", {}, true},
        {"TmpWasFrm", "unknown", {}, false},
        // "websearch": only engines of the settings and web addresses; nothing here is opened
        {"websearch", "evilengine", {L"term"}, true},
        {"websearch", "url", {L"javascript:alert(1)"}, true},
        {"websearch", "url", {L"file:///etc/passwd"}, true},
        {"websearch", "wiktionary", {}, true},
        // "multidoc"
        {"multidoc", "auto_add_all_from_selected_documents", {}, false},
        {"multidoc", "show_all", {}, true},
        {"multidoc", "nothing", {}, false},
        // "NodeCommand": the node by its reference only
        {"NodeCommand", "ShowNodeInfo", {entry}, true},
        {"NodeCommand", "ShowNodeInfo", {}, false},
        {"NodeCommand", "ShowNodeInfo", {Address(s.entry)}, false},
        {"NodeCommand", "ShowNodeInfo", {std::to_wstring(s.entry->GetID())}, false},
        {"NodeCommand", "ShowNodeInfo", {element}, false},
        {"NodeCommand", "DoNodeAction", {sense}, false},
        {"NodeCommand", "DoNodeAction", {sense, L"zcNodeActionCombineAdjacentTextNodes"}, true},
        {"NodeCommand", "DoNodeAction", {sense, L"InsertParent"}, false},
        {"NodeCommand", "DoNodeAction", {sense, L"InsertParent", L"NoSuchElement"}, false},
        {"NodeCommand", "AddChildRugInsert", {sense}, false},
        {"NodeCommand", "Copy:Everything", {sense}, false},
        // "ElementCommand": the element by its reference only
        {"ElementCommand", "ChildValuesFiltered", {element}, true},
        {"ElementCommand", "ChildValuesFiltered", {L"5"}, false},
        {"ElementCommand", "ChildValuesFiltered", {sense}, false},
        {"ElementCommand", "StatsElemDetailsTagged", {}, false},
        {"ElementCommand", "Other", {element}, false},
        // "MiscCommands"
        {"MiscCommands", "CopySectionNames", {}, true},
        {"MiscCommands", "Other", {}, false},
        // "controller"
        {"controller", "PostUICommand", {L"26059"}, true},
        {"controller", "PostUICommand", {L"26003"}, false},  // File > Close is not for links
        {"controller", "PostUICommand", {L"26059x"}, false},
        {"controller", "PostUICommand", {}, false},
        {"controller", "ToggleUserSetting", {L"/TreeView", L"ShowIcons"}, true},
        {"controller", "ToggleUserSetting", {L"/UserInterface", L"AutoCheckout"}, false},
        {"controller", "ToggleUserSetting", {L"/Custom/XSLT", L"KeepOriginal"}, false},
        {"controller", "ToggleUserSetting", {L"/TreeView"}, false},
        {"controller", "ChangeUserSettingInt", {L"/AttrWindow", L"Columns", L"3"}, true},
        {"controller", "ChangeUserSettingInt", {L"/AttrWindow", L"Columns", L"three"}, false},
        {"controller", "ChangeUserSettingInt", {L"/AttrWindow", L"Columns"}, false},
        {"controller", "ChangeUserSettingInt", {L"/App", L"ForceLowPowerMode", L"1"}, false},
        {"controller", "FilterSimilar", {sense}, true},
        {"controller", "FilterSimilar", {Address(s.sense)}, false},
        {"controller", "FilterParserMatches", {L"FindAllMatching", zDocumentToHandleText(&s.doc), sense, L"/etc/rules.txt"}, false},
        {"controller", "FilterParserMatches", {L"FindAllMatching", Address(&s.doc), sense}, false},
        {"controller", "ShowHelp", {L"index.html"}, true},
        {"controller", "ShowHelp", {}, false},
        {"controller", "NoSuchMethod", {}, false},
    };
    // Must come before the loop, because the first row already starts the server. Port 0 is the
    // usual way to ask the system for whichever port is free, so two test processes do not compete
    // for a fixed one.
    zSetCorpusInterfacePort(0);  // tests run side by side
    for (const SCall& c : calls) {
        zcInterface* iface = s.Find(c.sInterface);
        // An ASSERT rather than an EXPECT, since the next line dereferences the pointer.
        ASSERT_NE(iface, nullptr) << c.sInterface;
        EXPECT_EQ(iface->ICallMethod(c.sMethod, c.aArgs), c.bExpected) << Describe(c);
    }
    // The server started by the first row has to survive the rows after it. It is stopped here by
    // hand so that it does not run on into the next test.
    EXPECT_TRUE(zzdCorpusInterfaceServerRunning());
    zServerStop_zdCorpusInterface();
    // What the accepted calls did.
    // The character tool opens on the text, sized from the frame's width; the new entry's text
    // goes to the frame's selected section window.
    EXPECT_EQ(s.frame.posted, std::vector<int>{26059});
    // One entry, from the row that passed a character. The row without an argument was refused and
    // must not have opened an empty tool.
    EXPECT_EQ(s.frame.characterTools, std::vector<std::wstring>{L"\u00e9"});
    EXPECT_EQ(s.frame.characterToolSize, std::make_pair(760, 545));
    // Just "pear": the refused call without a text must not have created an entry with an empty
    // name.
    EXPECT_EQ(s.frame.newEntries, std::vector<std::wstring>{L"pear"});
    EXPECT_EQ(s.frame.help, std::vector<std::wstring>{L"index.html"});
    // One accepted toggle from the fixture's starting value has to end in true. The default given
    // here is false, so a setting that was never stored would fail the check.
    EXPECT_TRUE(zGetOptions()->GetBool(L"/TreeView", L"ShowIcons", false));
    // The rows with "three" and with no value come after the accepted one, so a stored 3 also
    // shows that they did not overwrite it, for instance with 0 from a failed number conversion.
    EXPECT_EQ(zGetOptions()->GetInt(L"/AttrWindow", L"Columns", 0), 3);
    // A refused toggle must not even create the setting, hence the question whether it exists
    // instead of what value it has.
    EXPECT_FALSE(zGetOptions()->PropertyExists(L"/Custom/XSLT", L"KeepOriginal"));
    ASSERT_FALSE(s.clipboard.empty());
    // Looks at the last text copied, so rows placed before "CopySectionNames" may copy too, but a
    // copying row placed after it would break this. Each section name is followed by its own line
    // end, the last one included.
    EXPECT_EQ(s.clipboard.back(), L"English\r\nAfrikaans\r\n");
}

// The part after "Copy:" picks what is generated. The expected texts come from calling the node
// directly, so this test pins which generator and which flags are used, not the layout of the XML.
TEST(NamedInterfaces, NodeCommandsCopyAndDescribeTheNode)
{
    SInterfaces s;
    zcInterface* nodes = s.Find("NodeCommand");
    ASSERT_TRUE(nodes->ICallMethod("Copy:GenerateXML", {s.Ref(s.entry)}));
    ASSERT_TRUE(nodes->ICallMethod("Copy:GenerateXMLChildrenWithIDs", {s.Ref(s.entry)}));
    // Stops the test before the two index accesses below if a copy did not arrive.
    ASSERT_EQ(s.clipboard.size(), 2u);
    EXPECT_EQ(s.clipboard[0], s.entry->GenerateXML(true, false));
    EXPECT_EQ(s.clipboard[1], s.entry->GenerateXMLChildren(true));
    const std::wstring info = zcInterfaceNodeCommand::NodeInfoText(s.sense);
    EXPECT_NE(info.find(L"ID: " + std::to_wstring(s.sense->GetID()) + L"\r\n"), std::wstring::npos);
    // The sense sits directly below the entry, so its parent id has to be the id of the entry.
    EXPECT_NE(info.find(L"ParentID: " + std::to_wstring(s.entry->GetID())), std::wstring::npos);
    EXPECT_EQ(info.find(L"Name: "), std::wstring::npos);  // only entries have a name
    // Sorted by field name: "CDATA nodes" first, "Text nodes" last.
    EXPECT_EQ(info.rfind(L"CDATA nodes: ", 0), 0u);
    // Allocated but never added to a parent, which gives the case without one: the parent's
    // element reads "nil" and its number fields read "-", and the missing parent must not be
    // dereferenced.
    zcNode* loose = s.doc.AllocateElementByID(ELEMID_SENSE);
    const std::wstring orphan = zcInterfaceNodeCommand::NodeInfoText(loose);
    EXPECT_NE(orphan.find(L"ParentElement: nil\r\n"), std::wstring::npos);
    EXPECT_NE(orphan.find(L"ParentID: -\r\n"), std::wstring::npos);
    EXPECT_NE(orphan.find(L"ParentNumChildren: -\r\n"), std::wstring::npos);
    // The loose node hangs in no tree, so the test deletes it itself.
    s.doc.DeleteTreeFromMem(loose);
    EXPECT_NE(zcInterfaceNodeCommand::NodeInfoText(s.entry).find(L"Name: apple"), std::wstring::npos);
}

// The call's answer and the changed flag are separate things: both calls below return true, but
// just the first one, which really joins two texts, may mark the entry as changed.
TEST(NamedInterfaces, NodeActionsChangeTheEntryOnlyWhenTheyChangeSomething)
{
    SInterfaces s;
    zcNode* def = s.doc.AllocateElementByID(ELEMID_DEFINITION);
    s.sense->AddChildLast(def);
    def->AddChildLast(s.doc.AllocateTextNodeWithValue(L"a "));
    def->AddChildLast(s.doc.AllocateTextNodeWithValue(L"fruit"));
    // Building the definition may itself mark the entry as changed. Clearing the flag afterwards
    // makes sure that what is read below comes from the action.
    s.entry->SetChanged(false, false);
    zcInterface* nodes = s.Find("NodeCommand");
    ASSERT_TRUE(nodes->ICallMethod("DoNodeAction", {s.Ref(def), L"zcNodeActionCombineAdjacentTextNodes"}));
    // "a " and "fruit" were two neighbouring text nodes; one is left after the join.
    EXPECT_EQ(def->GetNumChildren(), 1);
    EXPECT_TRUE(s.entry->HasChanged());
    // Cleared again, or the mark from the first call would hide whether the second one sets it.
    s.entry->SetChanged(false, false);
    ASSERT_TRUE(nodes->ICallMethod("DoNodeAction", {s.Ref(def), L"zcNodeActionCombineAdjacentTextNodes"}));
    EXPECT_FALSE(s.entry->HasChanged());  // nothing left to combine
}

// The flag methods change the structure: like every structure command they need the structure
// right and an open edit gate (the reader keeps it closed).
TEST(NamedInterfaces, TheAttributeFlagMethodsRefuseWhileTheGateIsClosed)
{
    SInterfaces s;
    zcInterface* controller = s.Find("controller");
    // Any attribute of the entry element will do; the first one is taken and checked for null
    // before it is used.
    zcAttribute* attr = s.doc.GetDTD()->GetElementByID(ELEMID_ENTRY)->GetAttribute(0);
    ASSERT_NE(attr, nullptr);
    // Starts from flags that are not zero, so that the later call setting them to 0 has a visible
    // effect.
    attr->SetFlags(ATTRFLAG_READONLY);
    const std::wstring ref = zAttributeToReference(&s.doc, attr);
    const std::wstring doc = zDocumentToHandleText(&s.doc);
    // Comes after the flags were set up, so that a dirty document further down can be blamed on
    // the interface calls alone.
    s.doc.ClearDirty();
    // The gate is a global switch, not part of the fixture. It has to be opened again before the
    // accepted call below and before other tests run.
    zSetEditGateClosed(true);
    EXPECT_FALSE(controller->ICallMethodNew("AttributeSetFlags", {zcVariant(ref), zcVariant(0), zcVariant(doc)}).GetBool());
    EXPECT_FALSE(controller->ICallMethodNew("AttributeToggleFlag", {zcVariant(ref), zcVariant(4), zcVariant(doc)}).GetBool());
    zSetEditGateClosed(false);
    EXPECT_EQ(attr->GetFlags(), static_cast<unsigned>(ATTRFLAG_READONLY));
    // A refusal must leave the document clean too; otherwise it would ask to be saved although
    // nothing in it changed.
    EXPECT_FALSE(s.doc.IsDirty());
    // The same arguments as in the first refused call. That they are accepted now shows that the
    // closed gate, not a bad argument, was the reason for the refusal.
    EXPECT_TRUE(controller->ICallMethodNew("AttributeSetFlags", {zcVariant(ref), zcVariant(0), zcVariant(doc)}).GetBool());
    EXPECT_EQ(attr->GetFlags(), 0u);
    EXPECT_TRUE(s.doc.IsDirty());
}

// ICallMethodNew takes typed values and does not convert them: a text "4" is refused where the
// number 4 is accepted. Most refusals here are a false; NodeAction answers with an empty value
// instead.
TEST(NamedInterfaces, VariantCallsCheckTheirArgumentTypes)
{
    SInterfaces s;
    zcInterface* controller = s.Find("controller");
    zcElement* senseElem = s.doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* attr = senseElem->GetAttribute(0);
    ASSERT_NE(attr, nullptr);
    // Remembered so that the checks hold whatever flags the attribute starts with; the toggle is
    // expected to flip exactly the bits of 4.
    const unsigned before = attr->GetFlags();
    const std::wstring ref = zAttributeToReference(&s.doc, attr);
    // An empty reference would make the accepted call below fail for the wrong reason, so the test
    // stops here.
    ASSERT_FALSE(ref.empty());
    EXPECT_TRUE(controller->ICallMethodNew("AttributeToggleFlag", {zcVariant(ref), zcVariant(4)}).GetBool());
    EXPECT_EQ(attr->GetFlags(), before ^ 4u);
    EXPECT_FALSE(controller->ICallMethodNew("AttributeToggleFlag", {zcVariant(Address(attr)), zcVariant(4)}).GetBool());
    // The same toggle as the accepted one, but with the number given as text.
    EXPECT_FALSE(controller->ICallMethodNew("AttributeToggleFlag", {zcVariant(ref), zcVariant(L"4")}).GetBool());
    EXPECT_FALSE(controller->ICallMethodNew("AttributeSetFlags", {}).GetBool());
    // Still one flip away from the start. Had the text "4" been taken as a number, a second flip
    // would have brought the flags back to their first value.
    EXPECT_EQ(attr->GetFlags(), before ^ 4u);
    EXPECT_FALSE(controller->ICallMethodNew("OptionsSetFontSize", {zcVariant(12), zcVariant(L"{38176E56-80D8-4C0B-B26C-15DDD51FFE7A}")})
                     .GetBool());
    EXPECT_FALSE(controller->ICallMethodNew("OptionsSetFontSize", {zcVariant(12.0)}).GetBool());
    EXPECT_FALSE(controller->ICallMethodNew("SetOptionShowAllFieldsDuringFind", {zcVariant(L"yes")}).GetBool());
    EXPECT_TRUE(g_bShowAllFieldsDuringFind) << "on from the start";
    // A real boolean is accepted, and false has to switch the option off: the method sets the
    // given value and does not toggle.
    EXPECT_TRUE(controller->ICallMethodNew("SetOptionShowAllFieldsDuringFind", {zcVariant(false)}).GetBool());
    EXPECT_FALSE(g_bShowAllFieldsDuringFind);
    // Also puts the global back to the value it had at the start, for the tests that follow.
    EXPECT_TRUE(controller->ICallMethodNew("SetOptionShowAllFieldsDuringFind", {zcVariant(true)}).GetBool());
    EXPECT_TRUE(g_bShowAllFieldsDuringFind);

    zcInterface* nodeAction = s.Find("NodeAction");
    // A number, an address as text and an unknown method name each give an empty value. The last
    // of them carries a valid reference, so there the name alone is the reason.
    EXPECT_TRUE(nodeAction->ICallMethodNew("ReplaceWith", {zcVariant(12345)}).IsEmpty());
    EXPECT_TRUE(nodeAction->ICallMethodNew("ReplaceWith", {zcVariant(Address(s.sense))}).IsEmpty());
    EXPECT_TRUE(nodeAction->ICallMethodNew("Other", {zcVariant(s.Ref(s.sense))}).IsEmpty());

    zcInterface* clipboard = s.Find("Clipboard");
    EXPECT_TRUE(clipboard->ICallMethodNew("Copy", {zcVariant(L"abc")}).GetBool());
    EXPECT_TRUE(clipboard->ICallMethodNew("Copy", {zcVariant(5)}).GetBool());  // not a text: nothing copied
    EXPECT_FALSE(clipboard->ICallMethodNew("Paste", {}).GetBool());
    // One text after two accepted copies: the number 5 was answered with true but must not appear
    // here as "5". The refused paste adds nothing either.
    EXPECT_EQ(s.clipboard, std::vector<std::wstring>{L"abc"});
}

// Follows the two preview flags through a fixed series of calls, each starting from the state the
// one before left behind, so the order of the steps matters.
TEST(NamedInterfaces, PreviewTogglesFollowTheirRules)
{
    SInterfaces s;
    zcInterface* c = s.Find("controller");
    // A mixed start, smart preview on and edit preview off, makes the first call decide what "both
    // at once" means then: both go on. From both on, the second call turns both off.
    g_bSmartPreview = true;
    g_bEditInPreview = false;
    c->ICallMethod("ToggleEditPreviewBothAtOnce", {});
    EXPECT_TRUE(g_bSmartPreview && g_bEditInPreview);
    c->ICallMethod("ToggleEditPreviewBothAtOnce", {});
    EXPECT_FALSE(g_bSmartPreview || g_bEditInPreview);
    c->ICallMethod("ToggleEditPreview", {});  // edit preview on pulls smart preview on
    EXPECT_TRUE(g_bSmartPreview && g_bEditInPreview);
    // The pull works one way: turning edit preview off leaves smart preview on.
    c->ICallMethod("ToggleEditPreview", {});
    EXPECT_TRUE(g_bSmartPreview);
    EXPECT_FALSE(g_bEditInPreview);
    EXPECT_TRUE(zGetOptions()->GetBool(L"/Preview", L"SmartPreview", false));
    // The restart note only when the views are not the web view.
    EXPECT_EQ(zcLog::GetRecentLines(30).find("You may have to restart"), std::string::npos);
    // Another view kind is selected for one call, to bring the restart note into the log. The
    // absence check above has to come first, since the note would still be among the recent lines
    // afterwards.
    zSelectedBrowserComponent = zHTMLVIEW_SIMPLE;
    c->ICallMethod("ToggleSmartPreview", {});
    EXPECT_NE(zcLog::GetRecentLines(30).find("You may have to restart"), std::string::npos);
    // The view kind and the preview flag are globals, so the test ends by giving both a definite
    // value instead of leaving them to the last toggle.
    zSelectedBrowserComponent = zHTMLVIEW_WEBVIEW;
    g_bSmartPreview = false;
}

// BuildSearchURL returns the finished address, or an empty text when the engine is unknown or its
// template is not a web address. The test reads the addresses without opening a browser.
TEST(NamedInterfaces, WebSearchesUseOnlyTheirTemplatesAndEncodeTheTerm)
{
    SInterfaces s;
    EXPECT_EQ(zcInterfaceWebsearch::BuildSearchURL("wiktionary", L"a b&c/\u00e9"),
              L"https://en.wiktionary.org/w/index.php?search=a%20b%26c%2F%C3%A9");
    EXPECT_EQ(zcInterfaceWebsearch::BuildSearchURL("evilengine", L"x"), L"");
    // The engine name has to match a setting as it stands; a path in front of a known name does
    // not lead to that name's template.
    EXPECT_EQ(zcInterfaceWebsearch::BuildSearchURL("../wiktionary", L"x"), L"");
    // Replaces the template of a known engine, so the empty result that follows is due to the file
    // address and not to the name.
    zGetOptions()->SetString(L"/WebSearch", L"wiktionary", L"file:///tmp/%s");
    EXPECT_EQ(zcInterfaceWebsearch::BuildSearchURL("wiktionary", L"x"), L"");  // not a web address
    // Puts a web template back so that the file address does not stay behind in the options.
    zGetOptions()->SetString(L"/WebSearch", L"wiktionary", L"https://en.wiktionary.org/w/index.php?search=%s");
}

// The part after "linkedmode_corpus/" becomes the queued command and the first argument its text.
// Fetch hands the pairs out in the order they were queued and returns false once none is left.
TEST(NamedInterfaces, LinkedModeCommandsQueueUnderTheirLock)
{
    SInterfaces s;
    zcLinkedModeQueue& queue = zGetLinkedModeQueue();
    std::wstring cmd, arg;
    // The queue is reached through a global function and may still hold commands from earlier
    // calls; it is emptied first so that the next Fetch returns what this test queues.
    while (queue.Fetch(cmd, arg)) {
    }
    ASSERT_TRUE(s.Find("TmpWasFrm")->ICallMethod("linkedmode_corpus/search", {L"house"}));
    ASSERT_TRUE(s.Find("TmpWasFrm")->ICallMethod("linkedmode_corpus/show", {L"boat"}));
    ASSERT_TRUE(queue.Fetch(cmd, arg));
    EXPECT_EQ(cmd, L"search");
    EXPECT_EQ(arg, L"house");
    ASSERT_TRUE(queue.Fetch(cmd, arg));
    EXPECT_EQ(cmd, L"show");
    // Two calls, two entries: a third one would mean that a command was queued twice.
    EXPECT_FALSE(queue.Fetch(cmd, arg));
}

// From a frame width of 1000 to one of 2000 the tool grows by 500 in width and 375 in height, that
// is half the extra frame width, and three quarters of that. The same line would give about 310 by
// 207 at 100, but 260 by 220 is expected, so narrow frames follow another rule.
TEST(NamedInterfaces, CharacterToolSizeFollowsTheFrameWidth)
{
    int w = 0, h = 0;
    CController::GetCharacterToolSize(1000, w, h);
    EXPECT_EQ(w, 760);
    EXPECT_EQ(h, 545);
    CController::GetCharacterToolSize(2000, w, h);
    EXPECT_EQ(w, 1260);
    EXPECT_EQ(h, 920);
    CController::GetCharacterToolSize(100, w, h);
    EXPECT_EQ(w, 260);
    EXPECT_EQ(h, 220);
}

// The refused addresses cover a wrong scheme, a missing host and a space inside. The scheme is
// compared without regard to case, and an accepted address reaches the frame exactly as it was
// written.
TEST(NamedInterfaces, BrowserWindowsOpenOnlyWebAddresses)
{
    SInterfaces s;
    EXPECT_FALSE(zOpenBrowser("javascript:alert(1)"));
    EXPECT_FALSE(zOpenBrowser("file:///etc/passwd"));
    EXPECT_FALSE(zOpenBrowser("https://"));
    EXPECT_FALSE(zOpenBrowser("https://host/a b"));
    EXPECT_TRUE(zOpenBrowser("HTTPS://zedra.example/page?q=1"));
    // A single entry also shows that none of the four refused addresses was passed on to the
    // frame.
    EXPECT_EQ(s.frame.browsed, std::vector<std::wstring>{L"HTTPS://zedra.example/page?q=1"});
}

namespace {

// The previews show the superuser switches' notices: each toggle tells them at once.
TEST(NamedInterfaces, TheTimestampAndEditEventSwitchesTellThePreviews)
{
    SInterfaces s;
    zcInterface* c = s.Find("controller");
    int told = 0;
    // Its address serves as the key under which the handler is added and later removed; the value
    // is never used.
    int owner = 0;
    Evt_PreviewOptionChanged.AddHandler(&owner, [&](zcEvent*, void*, void*) { ++told; });
    // Both methods are refused without this switch, and a refused call would leave the count
    // unchanged.
    zSetAdvancedAdministration(true);
    // Each method is called twice, on and off, so the switches end as they began while both
    // directions are checked for exactly one notice.
    for (const char* m : {"ToggleNoUpdateTimestamps", "SuspendEditEvents"}) {
        const int before = told;
        EXPECT_TRUE(c->ICallMethod(m, {})) << m;
        EXPECT_EQ(told, before + 1) << m << " on";
        EXPECT_TRUE(c->ICallMethod(m, {})) << m;
        EXPECT_EQ(told, before + 2) << m << " off";
    }
    zSetAdvancedAdministration(false);
    // The handler holds a reference to the local counter, so it has to be removed before the test
    // returns; a later notice would write to a variable that is gone.
    Evt_PreviewOptionChanged.RemoveHandler(&owner);
    EXPECT_FALSE(zsSuperuserSettings::EditEventsSuspended());
}

TEST(NamedInterfaces, AdministrationSwitchesNeedTheAdvancedSwitchAndAreLogged)
{
    SInterfaces s;
    zcInterface* c = s.Find("controller");
    // The two flags are globals whose starting value is not assumed; later checks compare with
    // these copies.
    const bool benchmark = g_bShowBenchmarkInfo, timestamps = g_bAdminNoUpdateTimestamps;
    const char* methods[] = {"ToggleBenchmarkInfo", "ToggleDebugInfo", "ToggleRepairDupIDsOnSave",
                             "ToggleAllowAddChildWithNoChildRelation", "ToggleNoUpdateTimestamps", "SuspendEditEvents"};
    // The user may edit the structure (no user management), but the switch is off: all refused.
    ASSERT_TRUE(zUserCanEditDTD(&s.doc));
    // Together with the check before it, this pins the starting state: the user has the right and
    // the switch is off, so the refusals below can come from the switch alone.
    ASSERT_FALSE(zIsAdvancedAdministrationOn());
    for (const char* m : methods)
        EXPECT_FALSE(c->ICallMethod(m, {})) << m;
    EXPECT_EQ(g_bShowBenchmarkInfo, benchmark);
    EXPECT_EQ(g_bAdminNoUpdateTimestamps, timestamps);
    // With the switch on they act, and each change is logged.
    zSetAdvancedAdministration(true);
    EXPECT_TRUE(c->ICallMethod("ToggleBenchmarkInfo", {}));
    EXPECT_NE(g_bShowBenchmarkInfo, benchmark);
    // Looks for the start of the log line up to the colon, so the wording after it may change
    // without breaking the test.
    EXPECT_NE(zcLog::GetRecentLines(5).find("controller/ToggleBenchmarkInfo: "), std::string::npos);
    EXPECT_TRUE(c->ICallMethod("ToggleNoUpdateTimestamps", {}));
    EXPECT_NE(g_bAdminNoUpdateTimestamps, timestamps);
    // Toggles both flags back. This has to happen before the switch is turned off, because the
    // calls would be refused afterwards and the flags would stay changed.
    c->ICallMethod("ToggleBenchmarkInfo", {});
    c->ICallMethod("ToggleNoUpdateTimestamps", {});
    zSetAdvancedAdministration(false);
}

// The three switches that change what every window shows rebuild every section window whole,
// once per call; a refused call rebuilds none.
TEST(NamedInterfaces, DisplaySwitchesRebuildEverySectionWindow)
{
    struct Window : zcSectionSettingsTarget
    {
        int whole = 0;
        void ApplySettingsChange_AttributesWindow() override {}
        void ApplySettingsChange_Preview() override {}
        void ApplySettingsChange_TreeView() override {}
        void RefreshWholeWindow() override { ++whole; }
        int GetSectionIndex() const override { return 0; }
    };
    SInterfaces s;
    Window left, right;
    // The null between the two windows stands for a place without a target: it has to be skipped,
    // and the window after it must still be rebuilt.
    s.frame.targets = {&left, nullptr, &right};
    zcInterface* c = s.Find("controller");
    struct Case
    {
        const char* method;
        bool* flag;
        // Whether the method is refused while advanced administration is off. Rows with false skip
        // the refusal check and run without the switch.
        bool needsSwitch;
    };
    const Case cases[] = {{"ToggleNoUpdateTimestamps", &g_bAdminNoUpdateTimestamps, true},
                          {"ToggleDebugInfo", &g_bShowDebugInfo, true},
                          {"ToggleNewEditController", &g_bUseNewEditController, false}};
    for (const Case& k : cases) {
        const bool before = *k.flag;
        // Counted anew for each row, so the expected totals are 1 after the first call and 2 after
        // the second.
        left.whole = right.whole = 0;
        if (k.needsSwitch) {
            EXPECT_FALSE(c->ICallMethod(k.method, {})) << k.method;
            EXPECT_EQ(left.whole + right.whole, 0) << k.method;
            zSetAdvancedAdministration(true);
        }
        EXPECT_TRUE(c->ICallMethod(k.method, {})) << k.method;
        EXPECT_NE(*k.flag, before) << k.method;
        EXPECT_EQ(left.whole, 1) << k.method;
        EXPECT_EQ(right.whole, 1) << k.method;
        // The second call sets the flag back to its starting value and must rebuild the windows
        // again, since what they show changes in this direction too.
        c->ICallMethod(k.method, {});
        EXPECT_EQ(*k.flag, before) << k.method;
        EXPECT_EQ(left.whole, 2) << k.method;
        // Switched off after each row, also after one that never turned it on, so the next row can
        // begin with its refusal check.
        zSetAdvancedAdministration(false);
    }
}

}  // namespace

namespace {
/// Answers the remembered question, ticking its box when told.
struct SMergeBox : zcMessageBoxPresenter
{
    int answer = wxNO;
    bool tick = false;
    int asked = 0;
    // The plain question gives the same answer but is not counted: the asked counter belongs to
    // the question with the remember box.
    int Show(const wxString&, const wxString&, long, wxWindow*) override { return answer; }
    int ShowDontShowAgain(const wxString&, const wxString&, long, wxWindow*, bool withBox, bool& checked) override
    {
        ++asked;
        // The box can come back ticked only if the caller asked for one to be shown.
        checked = withBox && tick;
        return answer;
    }
    bool PostToGUIThread(std::function<void()>) override { return false; }
};
}  // namespace

// The merge actions delete a node: they ask the remembered question of node deletion first; No
// changes nothing, and once the box was ticked with Yes they ask no more.
TEST(NamedInterfaces, MergeActionsAskTheRememberedDeleteQuestion)
{
    SInterfaces s;
    SMergeBox box;
    // The presenter is a global pointer to a local object, so it is set back to null at the end,
    // before the object goes away.
    zSetMessageBoxPresenter(&box);
    if (zcOptions* options = zGetOptions())
        options->SetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false);
    // The sense ends up with three definitions: the first empty, the second holding "moved", the
    // third holding "again". Different contents let the child counts show where the nodes went.
    zcNode* first = s.doc.AllocateElementByID(ELEMID_DEFINITION);
    zcNode* second = s.doc.AllocateElementByID(ELEMID_DEFINITION);
    s.sense->AddChildLast(first);
    s.sense->AddChildLast(second);
    second->AddChildLast(s.doc.AllocateTextNodeWithValue(L"moved"));
    zcNode* third = s.doc.AllocateElementByID(ELEMID_DEFINITION);
    s.sense->AddChildLast(third);
    third->AddChildLast(s.doc.AllocateTextNodeWithValue(L"again"));
    zcInterface* nodes = s.Find("NodeCommand");
    // The call returns true although the answer is No: the command was recognised and carried out
    // as far as the user let it.
    EXPECT_TRUE(nodes->ICallMethod("DoNodeAction", {s.Ref(first), L"zcNodeActionMergeNext"}));
    EXPECT_EQ(box.asked, 1);
    EXPECT_EQ(s.sense->GetNumChildren(), 3) << "No: nothing merged";
    box.answer = wxYES;
    box.tick = true;
    // The second definition's text moves into the first and the emptied one is deleted: three
    // definitions become two, and the first now has one child.
    EXPECT_TRUE(nodes->ICallMethod("DoNodeAction", {s.Ref(first), L"zcNodeActionMergeNext"}));
    EXPECT_EQ(box.asked, 2);
    EXPECT_EQ(s.sense->GetNumChildren(), 2);
    EXPECT_EQ(first->GetNumChildren(), 1);
    // The third definition now follows the first directly, so merging it backwards puts "again"
    // beside "moved": one definition remains, with two children.
    EXPECT_TRUE(nodes->ICallMethod("DoNodeAction", {s.Ref(third), L"zcNodeActionMergePrev"}));
    EXPECT_EQ(box.asked, 2) << "the ticked box is not shown again";
    EXPECT_EQ(s.sense->GetNumChildren(), 1);
    EXPECT_EQ(first->GetNumChildren(), 2);
    if (zcOptions* options = zGetOptions())
        options->SetBool(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", false);
    zSetMessageBoxPresenter(nullptr);
}

// "ChildValuesFiltered" hands the filtered child-values link of the element to the current
// section window, and only to a window showing a document.
TEST(NamedInterfaces, ChildValuesFilteredSendsTheFilteredChildValuesLinkToTheCurrentWindow)
{
    SInterfaces s;
    struct CWindowFrame : CQuietFrame
    {
        int token = 0;
        // The address of the token serves as the window. It is merely passed along and compared,
        // never dereferenced, since no real window object lies behind it.
        CSectionWindow* GetSelectedSectionWindow() const override
        {
            return reinterpret_cast<CSectionWindow*>(const_cast<int*>(&token));
        }
        void SayNotAvailable(const wxString&) override { ++notAvailable; }
        int notAvailable = 0;
    } frame;
    // Stands in for the section windows. Its doc decides whether the window counts as showing a
    // document, and each link is recorded together with the window it was meant for.
    struct SReceiver : zcSectionLinkReceiver
    {
        zcDocument* doc = nullptr;
        std::vector<std::pair<CSectionWindow*, std::wstring>> sent;
        zcDocument* GetWindowDocument(CSectionWindow*) const override { return doc; }
        bool RunProgramLink(CSectionWindow* window, const std::wstring& link) override
        {
            sent.emplace_back(window, link);
            return true;
        }
        bool RunSectionCommand(CSectionWindow*, unsigned) override { return false; }
    } receiver;
    // The frame and the receiver are locals that replace longer-lived ones. Both have to be taken
    // out again at the end of the test, or the controller and the global hook would keep pointers
    // to objects that are gone.
    s.controller.SetFrame(&frame);
    zSetSectionLinkReceiver(&receiver);
    zcElement* sense = s.doc.GetDTD()->GetElementByID(ELEMID_SENSE);
    zcInterface* iface = s.Find("ElementCommand");
    ASSERT_NE(iface, nullptr);

    // A window without a document: nothing sent, the user is told.
    EXPECT_TRUE(iface->ICallMethod("ChildValuesFiltered", {zElementToReference(&s.doc, sense)}));
    EXPECT_TRUE(receiver.sent.empty());
    EXPECT_EQ(frame.notAvailable, 1);

    // The one thing that changes between the two calls, so the link sent next depends on the
    // window having a document.
    receiver.doc = &s.doc;
    EXPECT_TRUE(iface->ICallMethod("ChildValuesFiltered", {zElementToReference(&s.doc, sense)}));
    ASSERT_EQ(receiver.sent.size(), 1u);
    EXPECT_EQ(receiver.sent[0].first, frame.GetSelectedSectionWindow());
    // The element goes into the link as its decimal id between the colon and the closing slash,
    // not as the reference text the caller passed.
    EXPECT_EQ(receiver.sent[0].second, L"zedra://FILTERED_SHOW_CHILD_VALUES:" + std::to_wstring(ELEMID_SENSE) + L"/");
    // Still the one notice from the first call; a link that was sent must not bring another.
    EXPECT_EQ(frame.notAvailable, 1);

    zSetSectionLinkReceiver(nullptr);
    s.controller.SetFrame(&s.frame);
}

// "excel/inserttext" reaches for the running spreadsheet and, when it cannot insert, says why once;
// the call itself is answered (true). Without LibreOffice on the pipe, or with a pipe name that is
// not one, nothing else happens.
TEST(NamedInterfaces, ExcelInsertSaysOnceWhyNothingWasInserted)
{
    SInterfaces s;
    zcInterface* tmp = s.Find("TmpWasFrm");
    ASSERT_NE(tmp, nullptr);
    std::vector<std::wstring> warnings;
    // The handler writes to the local vector by reference, so it has to be replaced before the
    // test ends.
    zSetVisibleWarningHandler([&](const std::wstring& text) { warnings.push_back(text); });
    // Two names that are refused before a connection is tried: one with a space, one with
    // semicolons. In a LibreOffice connection string the semicolon separates the parts, so it
    // cannot belong to a pipe name.
    const struct
    {
        const wchar_t* pipe;
        const wchar_t* reason;
    } cases[] = {
        {L"two words", L"the office connection name is not valid"},
        {L"x;urp;", L"the office connection name is not valid"},
    };
    for (const auto& c : cases) {
        zGetOptions()->SetString(ZD_OFFICE_CONNECTION_GROUP, ZD_OFFICE_CONNECTION_KEY, c.pipe);
        warnings.clear();
        EXPECT_TRUE(tmp->ICallMethod("excel/inserttext", {L"term"}));
        // Exactly one warning for each call; the vector is emptied before each row, so the first
        // row cannot satisfy the second.
        ASSERT_EQ(warnings.size(), 1u) << c.pipe;
        // Searching backwards from position 0 can match nowhere but at the very start, so this
        // checks how the text begins.
        EXPECT_EQ(warnings[0].rfind(L"Inserting into a spreadsheet is not available: ", 0), 0u) << warnings[0];
        EXPECT_NE(warnings[0].find(c.reason), std::wstring::npos) << warnings[0];
    }
    zSetVisibleWarningHandler({});
    // Puts the default name back so that the last bad one does not stay in the options.
    zGetOptions()->SetString(ZD_OFFICE_CONNECTION_GROUP, ZD_OFFICE_CONNECTION_KEY, ZD_OFFICE_CONNECTION_DEFAULT);
}

// "word/<sub>" reaches the frame's Word window with the sub-command and the arguments; a frame
// without the window says once that inserting needs it.
TEST(NamedInterfaces, WordCommandsReachTheFramesWordWindow)
{
    SInterfaces s;
    zcInterface* tmp = s.Find("TmpWasFrm");
    ASSERT_NE(tmp, nullptr);
    std::vector<std::wstring> warnings;
    zSetVisibleWarningHandler([&](const std::wstring& text) { warnings.push_back(text); });
    // The fixture's own frame has no Word window. The call still counts as answered, and the user
    // gets a single hint.
    EXPECT_TRUE(tmp->ICallMethod("word/inserttext", {L"maison"}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], L"Inserting into a word processor needs Tools > Word integration");

    // Accepts one sub-command and refuses the others, so the answers seen below show that the
    // frame's result is passed back unchanged.
    struct CWordFrame : CQuietFrame
    {
        std::vector<std::pair<std::string, std::vector<std::wstring>>> calls;
        bool WordCommand(const std::string& sub, const std::vector<std::wstring>& args) override
        {
            calls.emplace_back(sub, args);
            return sub == "inserttext";
        }
    } frame;
    s.controller.SetFrame(&frame);
    warnings.clear();
    EXPECT_TRUE(tmp->ICallMethod("word/inserttext", {L"maison", L"fr"}));
    EXPECT_FALSE(tmp->ICallMethod("word/other", {}));
    // The refused "other" was recorded too: the frame decides which sub-commands exist, and the
    // interface does not filter them first.
    ASSERT_EQ(frame.calls.size(), 2u);
    EXPECT_EQ(frame.calls[0].first, "inserttext");
    EXPECT_EQ(frame.calls[0].second, (std::vector<std::wstring>{L"maison", L"fr"}));
    EXPECT_EQ(frame.calls[1].first, "other");
    // When the frame has a Word window, a refusal brings no hint about Word integration.
    EXPECT_TRUE(warnings.empty());
    // The local frame is about to go away, so the controller gets the fixture's frame back.
    s.controller.SetFrame(&s.frame);
    zSetVisibleWarningHandler({});
}
