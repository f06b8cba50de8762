/*
 * Defines the program's global event objects, two groups over some of them, and the functions that
 * switch those groups off and on. zInitEventGroups fills the groups and declares payload types
 * once per process. The four suppress and allow functions call it first, so they work on filled
 * groups whatever the order of calls. The list of events for Lua is separate from the groups: it
 * overlaps both but matches neither.
 */
#include "quendle/runtime/coreevents.h"

#include <mutex>

// Each string repeats its variable's name, and the compiler does not tie the two, so a rename has
// to change both. Initialisers of globals in other source files must not rely on these objects,
// because the order of construction between source files is not fixed.
zcEvent Evt_EntryChanged(L"Evt_EntryChanged");
zcEvent Evt_EntryPreDelete(L"Evt_EntryPreDelete");
zcEvent Evt_NodeInserted(L"Evt_NodeInserted");
zcEvent Evt_NodeRemoved(L"Evt_NodeRemoved");
zcEvent Evt_NodePostRemove(L"Evt_NodePostRemove");
zcEvent Evt_NodeModified(L"Evt_NodeModified");
zcEvent Evt_AttributeModified(L"Evt_AttributeModified");
zcEvent Evt_NodeDeleteFromDoc(L"Evt_NodeDeleteFromDoc");
// Neither this event nor Evt_NodeDeleteFromDoc belongs to a group, so the suppress functions here
// leave both alone.
zcEvent Evt_NodeDeleteFromMem(L"Evt_NodeDeleteFromMem");
zcEvent Evt_LemmaInserted(L"Evt_LemmaInserted");
zcEvent Evt_LemmasInserted(L"Evt_LemmasInserted");
zcEvent Evt_LemmaHomNumChanged(L"Evt_LemmaHomNumChanged");
zcEvent Evt_LemmasResorted(L"Evt_LemmasResorted");
zcEvent Evt_SelectEntry(L"Evt_SelectEntry");
// From here to Evt_RefLabelsChanged the definitions are exactly the members of g_EvtGroupDTD, in
// the order in which they are added below. A new event in this run also needs its own Add call.
zcEvent Evt_DTDStructureHasChanged(L"Evt_DTDStructureHasChanged");
zcEvent Evt_ElementAdded(L"Evt_ElementAdded");
zcEvent Evt_ElementRenamed(L"Evt_ElementRenamed");
zcEvent Evt_ElementDeleted(L"Evt_ElementDeleted");
zcEvent Evt_ElementsReordered(L"Evt_ElementsReordered");
zcEvent Evt_ElementChildRelationsChanged(L"Evt_ElementChildRelationsChanged");
zcEvent Evt_ElementChildOrderChanged(L"Evt_ElementChildOrderChanged");
zcEvent Evt_ElementChildRemoved(L"Evt_ElementChildRemoved");
zcEvent Evt_ElementAttributesChanged(L"Evt_ElementAttributesChanged");
zcEvent Evt_ElementAttributeDeleted(L"Evt_ElementAttributeDeleted");
zcEvent Evt_ElementAttributeRenamed(L"Evt_ElementAttributeRenamed");
zcEvent Evt_ElementAttributeIDChanged(L"Evt_ElementAttributeIDChanged");
zcEvent Evt_EntityChanged(L"Evt_EntityChanged");
zcEvent Evt_EntityRemoved(L"Evt_EntityRemoved");
zcEvent Evt_ListAdded(L"Evt_ListAdded");
zcEvent Evt_ListChanged(L"Evt_ListChanged");
zcEvent Evt_ListToBeRemoved(L"Evt_ListToBeRemoved");
zcEvent Evt_ListRemoved(L"Evt_ListRemoved");
zcEvent Evt_ListItemRemoved(L"Evt_ListItemRemoved");
zcEvent Evt_ListItemRenamed(L"Evt_ListItemRenamed");
zcEvent Evt_ListOrderChanged(L"Evt_ListOrderChanged");
zcEvent Evt_LabelSetAdded(L"Evt_LabelSetAdded");
zcEvent Evt_LabelSetChanged(L"Evt_LabelSetChanged");
zcEvent Evt_LabelSetRemoved(L"Evt_LabelSetRemoved");
zcEvent Evt_LabelRemoved(L"Evt_LabelRemoved");
zcEvent Evt_LabelRenamed(L"Evt_LabelRenamed");
zcEvent Evt_RefTypePreDelete(L"Evt_RefTypePreDelete");
zcEvent Evt_RefTypesChanged(L"Evt_RefTypesChanged");
zcEvent Evt_RefLabelsChanged(L"Evt_RefLabelsChanged");
// From here to the last event none belongs to a group, and this one alone is also in the Lua list.
zcEvent Evt_StylesChanged(L"Evt_StylesChanged");
zcEvent Evt_StyleSetAdded(L"Evt_StyleSetAdded");
zcEvent Evt_StyleSetRenamed(L"Evt_StyleSetRenamed");
zcEvent Evt_StyleSetDeleted(L"Evt_StyleSetDeleted");
zcEvent Evt_OutputOrderChanged(L"Evt_OutputOrderChanged");
zcEvent Evt_MasksChanged(L"Evt_MasksChanged");
zcEvent Evt_DirtyStateChanged(L"Evt_DirtyStateChanged");
zcEvent Evt_DocumentLoaded(L"Evt_DocumentLoaded");
zcEvent Evt_UserLogon(L"Evt_UserLogon");
zcEvent Evt_UserLogoff(L"Evt_UserLogoff");
zcEvent Evt_PrivilegesChanged(L"Evt_PrivilegesChanged");
zcEvent Evt_UserManagementStatusChanged(L"Evt_UserManagementStatusChanged");
zcEvent Evt_UserAdded(L"Evt_UserAdded");
zcEvent Evt_UserPurged(L"Evt_UserPurged");
zcEvent Evt_PluginRegistered(L"Evt_PluginRegistered");
zcEvent Evt_PluginUnregistered(L"Evt_PluginUnregistered");
zcEvent Evt_InterfaceLanguageChanged(L"Evt_InterfaceLanguageChanged");

// Defined after the events, so the groups are constructed after them and destroyed before them.
// They start without members; zInitEventGroups adds those.
zcEventGroup g_EvtGroupDTD(L"DTD");
zcEventGroup g_EvtGroupDocLoad(L"DocLoad");

namespace {
// One flag covers the groups and the payload types together, so neither can be set up without the
// other.
std::once_flag g_GroupsOnce;
}  // namespace

void zInitEventGroups()
{
    // Threads arriving during the first run wait until it ends, so none goes on with a half-filled
    // group. The lambda must not call the suppress or allow functions, as they would enter the
    // same call_once again and block. If it throws, the flag stays unset and the next call starts
    // again from the top.
    std::call_once(g_GroupsOnce, [] {
        g_EvtGroupDTD.Add(&Evt_DTDStructureHasChanged);
        g_EvtGroupDTD.Add(&Evt_ElementAdded);
        g_EvtGroupDTD.Add(&Evt_ElementRenamed);
        g_EvtGroupDTD.Add(&Evt_ElementDeleted);
        g_EvtGroupDTD.Add(&Evt_ElementsReordered);
        g_EvtGroupDTD.Add(&Evt_ElementChildRelationsChanged);
        g_EvtGroupDTD.Add(&Evt_ElementChildOrderChanged);
        g_EvtGroupDTD.Add(&Evt_ElementChildRemoved);
        g_EvtGroupDTD.Add(&Evt_ElementAttributesChanged);
        g_EvtGroupDTD.Add(&Evt_ElementAttributeDeleted);
        g_EvtGroupDTD.Add(&Evt_ElementAttributeRenamed);
        g_EvtGroupDTD.Add(&Evt_ElementAttributeIDChanged);
        g_EvtGroupDTD.Add(&Evt_EntityChanged);
        g_EvtGroupDTD.Add(&Evt_EntityRemoved);
        g_EvtGroupDTD.Add(&Evt_ListAdded);
        g_EvtGroupDTD.Add(&Evt_ListChanged);
        g_EvtGroupDTD.Add(&Evt_ListToBeRemoved);
        g_EvtGroupDTD.Add(&Evt_ListRemoved);
        g_EvtGroupDTD.Add(&Evt_ListItemRemoved);
        g_EvtGroupDTD.Add(&Evt_ListItemRenamed);
        g_EvtGroupDTD.Add(&Evt_ListOrderChanged);
        g_EvtGroupDTD.Add(&Evt_LabelSetAdded);
        g_EvtGroupDTD.Add(&Evt_LabelSetChanged);
        g_EvtGroupDTD.Add(&Evt_LabelSetRemoved);
        g_EvtGroupDTD.Add(&Evt_LabelRemoved);
        g_EvtGroupDTD.Add(&Evt_LabelRenamed);
        g_EvtGroupDTD.Add(&Evt_RefTypePreDelete);
        g_EvtGroupDTD.Add(&Evt_RefTypesChanged);
        g_EvtGroupDTD.Add(&Evt_RefLabelsChanged);
        // The second group shares no event with the first, so suppressing one does not touch the
        // members of the other.
        g_EvtGroupDocLoad.Add(&Evt_NodeInserted);
        g_EvtGroupDocLoad.Add(&Evt_NodeRemoved);
        g_EvtGroupDocLoad.Add(&Evt_NodePostRemove);
        g_EvtGroupDocLoad.Add(&Evt_NodeModified);
        g_EvtGroupDocLoad.Add(&Evt_AttributeModified);
        g_EvtGroupDocLoad.Add(&Evt_LemmaInserted);
        g_EvtGroupDocLoad.Add(&Evt_LemmasInserted);
        // Evt_EntryPreDelete, Evt_LemmaHomNumChanged, Evt_SelectEntry and Evt_DocumentLoaded are
        // not added, so zDocLoadEventsSuppress does not reach them.
        g_EvtGroupDocLoad.Add(&Evt_EntryChanged);
        g_EvtGroupDocLoad.Add(&Evt_LemmasResorted);
        // Payload types the script bindings push (null: untyped, e.g. senders of several kinds).
        Evt_EntryChanged.SetPayloadTypes(nullptr, "zcEntry");
        Evt_EntryPreDelete.SetPayloadTypes(nullptr, "zcEntry");
        Evt_NodeInserted.SetPayloadTypes(nullptr, "zcNode");
        // Removal names a class in both positions, whereas Evt_NodeInserted leaves the first
        // untyped.
        Evt_NodeRemoved.SetPayloadTypes("zcNode", "zcNode");
        Evt_NodePostRemove.SetPayloadTypes("zcNode", "zcNode");
        Evt_NodeModified.SetPayloadTypes("zcNode", "zcNode");
        // The two classes differ here, so swapping the arguments would label each value with the
        // other's type.
        Evt_AttributeModified.SetPayloadTypes("zcNode", "zcAttribute");
        Evt_NodeDeleteFromDoc.SetPayloadTypes(nullptr, "zcNode");
        Evt_NodeDeleteFromMem.SetPayloadTypes(nullptr, "zcNode");
        Evt_LemmaInserted.SetPayloadTypes(nullptr, "zcEntry");
        Evt_LemmasInserted.SetPayloadTypes(nullptr, "zcLanguage");
        Evt_LemmaHomNumChanged.SetPayloadTypes(nullptr, "zcEntry");
        // The language stands in the first position here but in the second for Evt_LemmasInserted,
        // so the two lines are not interchangeable.
        Evt_LemmasResorted.SetPayloadTypes("zcLanguage", nullptr);
        Evt_SelectEntry.SetPayloadTypes(nullptr, "zcNode");
        Evt_DTDStructureHasChanged.SetPayloadTypes(nullptr, "zcDTD");
        Evt_ElementAdded.SetPayloadTypes(nullptr, "zcElement");
        Evt_ElementRenamed.SetPayloadTypes(nullptr, "zcElement");
        Evt_ElementDeleted.SetPayloadTypes(nullptr, "zcElement");
        Evt_ElementChildRelationsChanged.SetPayloadTypes(nullptr, "zcElement");
        Evt_ElementChildOrderChanged.SetPayloadTypes(nullptr, "zcElement");
        Evt_ElementChildRemoved.SetPayloadTypes(nullptr, "zcElement");
        Evt_ElementAttributesChanged.SetPayloadTypes(nullptr, "zcElement");
        Evt_ElementAttributeRenamed.SetPayloadTypes(nullptr, "zcAttribute");
        Evt_ListAdded.SetPayloadTypes(nullptr, "zcAttrList");
        Evt_ListChanged.SetPayloadTypes(nullptr, "zcAttrList");
        Evt_ListToBeRemoved.SetPayloadTypes(nullptr, "zcAttrList");
        // For a removed or renamed item the list takes the first position and the second stays
        // untyped, while the events about a whole list name it in the second.
        Evt_ListItemRemoved.SetPayloadTypes("zcAttrList", nullptr);
        Evt_ListItemRenamed.SetPayloadTypes("zcAttrList", nullptr);
        Evt_LabelSetAdded.SetPayloadTypes(nullptr, "zcLabelSet");
        Evt_LabelSetChanged.SetPayloadTypes(nullptr, "zcLabelSet");
        Evt_LabelRemoved.SetPayloadTypes("zcLabelSet", nullptr);
        Evt_StyleSetAdded.SetPayloadTypes(nullptr, "zcStyles");
        Evt_StyleSetRenamed.SetPayloadTypes(nullptr, "zcStyles");
        Evt_StyleSetDeleted.SetPayloadTypes(nullptr, "zcStyles");
        // The document is in the first position here and in the second for Evt_DocumentLoaded just
        // below.
        Evt_DirtyStateChanged.SetPayloadTypes("zcDocument", nullptr);
        Evt_DocumentLoaded.SetPayloadTypes(nullptr, "zcDocument");
        Evt_UserLogon.SetPayloadTypes("zcUserManager", nullptr);
        Evt_UserLogoff.SetPayloadTypes("zcUserManager", nullptr);
        // Events without a line in this block, such as Evt_MasksChanged and Evt_ListOrderChanged,
        // get no payload types from here.
        Evt_PrivilegesChanged.SetPayloadTypes("zcUserManager", nullptr);
    });
}

// Built on the first call and shared by all later ones; the reference stays valid until static
// objects are destroyed. The function does not run zInitEventGroups, so a caller that depends on
// payload types must make sure that has happened.
const std::vector<zcEvent*>& zGetLuaBoundEvents()
{
    // Holds the first group except Evt_RefTypePreDelete, Evt_RefTypesChanged and
    // Evt_RefLabelsChanged, and the second except Evt_NodePostRemove. Four events from outside
    // both groups join them: Evt_StylesChanged, Evt_NodeDeleteFromDoc, Evt_EntryPreDelete and
    // Evt_LemmaHomNumChanged. Adding an event to a group does not add it here.
    static const std::vector<zcEvent*> events = {
        &Evt_StylesChanged,
        &Evt_NodeDeleteFromDoc,
        &Evt_NodeModified,
        &Evt_NodeInserted,
        &Evt_NodeRemoved,
        &Evt_AttributeModified,
        &Evt_EntryChanged,
        &Evt_LemmasInserted,
        &Evt_LemmasResorted,
        &Evt_EntryPreDelete,
        &Evt_LemmaInserted,
        &Evt_LemmaHomNumChanged,
        &Evt_ElementChildRelationsChanged,
        &Evt_ElementChildOrderChanged,
        &Evt_ElementChildRemoved,
        &Evt_ElementAttributesChanged,
        &Evt_ElementAttributeDeleted,
        &Evt_ElementAttributeRenamed,
        &Evt_ElementAttributeIDChanged,
        &Evt_ElementRenamed,
        &Evt_ElementAdded,
        &Evt_ElementDeleted,
        &Evt_ElementsReordered,
        &Evt_EntityChanged,
        &Evt_EntityRemoved,
        &Evt_ListAdded,
        &Evt_ListChanged,
        &Evt_ListToBeRemoved,
        &Evt_ListRemoved,
        &Evt_ListItemRemoved,
        &Evt_ListItemRenamed,
        &Evt_ListOrderChanged,
        &Evt_LabelSetAdded,
        &Evt_LabelSetChanged,
        &Evt_LabelSetRemoved,
        &Evt_LabelRemoved,
        &Evt_LabelRenamed,
        &Evt_DTDStructureHasChanged,
    };
    return events;
}

void zDTDEventsSuppress()
{
    // Without this, a suppression that came before any other setup would act on a group with no
    // members.
    zInitEventGroups();
    g_EvtGroupDTD.SuppressAll();
}

void zDTDEventsAllow()
{
    // Makes an allow valid as the very first call too; once setup is done this costs only the
    // check of the flag.
    zInitEventGroups();
    g_EvtGroupDTD.AllowAll();
}

void zDocLoadEventsSuppress()
{
    // Sets up both groups, not just the one used here, so a later call for the other finds its
    // members in place.
    zInitEventGroups();
    g_EvtGroupDocLoad.SuppressAll();
}

void zDocLoadEventsAllow()
{
    zInitEventGroups();
    // Acts on the second group alone; events held back through zDTDEventsSuppress need
    // zDTDEventsAllow.
    g_EvtGroupDocLoad.AllowAll();
}
