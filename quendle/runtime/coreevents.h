#pragma once
// The core library's global events and event groups. Each event's name is its variable's name.
// Arguments are (sender a, data b) as noted; "-" means null.
#include "quendle/runtime/event.h"

// Entries and nodes.
extern zcEvent Evt_EntryChanged;        // sender (window, driver or -), entry
extern zcEvent Evt_EntryPreDelete;      // sender, entry
extern zcEvent Evt_NodeInserted;        // sender, node
extern zcEvent Evt_NodeRemoved;         // parent, node
extern zcEvent Evt_NodePostRemove;      // parent, node
extern zcEvent Evt_NodeModified;        // node, node
extern zcEvent Evt_AttributeModified;   // node, attribute
extern zcEvent Evt_NodeDeleteFromDoc;   // -, node
extern zcEvent Evt_NodeDeleteFromMem;   // -, node (a detached subtree about to be freed)

// Lemmas.
extern zcEvent Evt_LemmaInserted;       // sender, entry
extern zcEvent Evt_LemmasInserted;      // sender, section or -
extern zcEvent Evt_LemmaHomNumChanged;  // -, entry
extern zcEvent Evt_LemmasResorted;      // section
extern zcEvent Evt_SelectEntry;         // -, node

// Structure definition.
extern zcEvent Evt_DTDStructureHasChanged;       // sender, DTD
extern zcEvent Evt_ElementAdded;                 // sender, element
extern zcEvent Evt_ElementRenamed;
extern zcEvent Evt_ElementDeleted;
extern zcEvent Evt_ElementsReordered;
extern zcEvent Evt_ElementChildRelationsChanged; // sender, element (-, - = refresh all)
extern zcEvent Evt_ElementChildOrderChanged;
extern zcEvent Evt_ElementChildRemoved;
extern zcEvent Evt_ElementAttributesChanged;     // sender, element
extern zcEvent Evt_ElementAttributeDeleted;      // data: index
extern zcEvent Evt_ElementAttributeRenamed;      // data: attribute
extern zcEvent Evt_ElementAttributeIDChanged;    // data: old ID
extern zcEvent Evt_EntityChanged;
extern zcEvent Evt_EntityRemoved;
extern zcEvent Evt_ListAdded;                    // data: list
extern zcEvent Evt_ListChanged;
extern zcEvent Evt_ListToBeRemoved;
extern zcEvent Evt_ListRemoved;
extern zcEvent Evt_ListItemRemoved;              // list, item ID
extern zcEvent Evt_ListItemRenamed;              // list, item ID
extern zcEvent Evt_ListOrderChanged;
extern zcEvent Evt_LabelSetAdded;
extern zcEvent Evt_LabelSetChanged;
extern zcEvent Evt_LabelSetRemoved;
extern zcEvent Evt_LabelRemoved;                 // label set, label ID
extern zcEvent Evt_LabelRenamed;
extern zcEvent Evt_RefTypePreDelete;             // data: type ID, before removal
extern zcEvent Evt_RefTypesChanged;
extern zcEvent Evt_RefLabelsChanged;

// Styles.
extern zcEvent Evt_StylesChanged;        // sender frame or -, current style set
extern zcEvent Evt_StyleSetAdded;        // sender, set
extern zcEvent Evt_StyleSetRenamed;      // sender, set
extern zcEvent Evt_StyleSetDeleted;      // sender, set
extern zcEvent Evt_OutputOrderChanged;   // page, -
extern zcEvent Evt_MasksChanged;

// Document.
extern zcEvent Evt_DirtyStateChanged;    // the document
extern zcEvent Evt_DocumentLoaded;       // frame, document (triggered by the program)

// Users.
extern zcEvent Evt_UserLogon;            // user manager
extern zcEvent Evt_UserLogoff;
extern zcEvent Evt_PrivilegesChanged;
extern zcEvent Evt_UserManagementStatusChanged;
extern zcEvent Evt_UserAdded;
extern zcEvent Evt_UserPurged;

// Plug-ins and interface language.
extern zcEvent Evt_PluginRegistered;
extern zcEvent Evt_PluginUnregistered;
extern zcEvent Evt_InterfaceLanguageChanged;

/// The structure-definition events (every event of the section above plus the structure event).
extern zcEventGroup g_EvtGroupDTD;
/// Node inserted/removed/post-remove, node and attribute modified, lemma(s) inserted, entry
/// changed, lemmas resorted: the events a loader keeps quiet.
extern zcEventGroup g_EvtGroupDocLoad;

/// Fills the event groups and the payload types of the events (idempotent); called at start-up.
void zInitEventGroups();
/// The Lua-bound events in their registration order (38 of them).
const std::vector<zcEvent*>& zGetLuaBoundEvents();

void zDTDEventsSuppress();
void zDTDEventsAllow();
void zDocLoadEventsSuppress();
void zDocLoadEventsAllow();

/// Scoped forms of the two group suppressions.
class zcDTDEventsSuppressor
{
public:
    zcDTDEventsSuppressor() { zDTDEventsSuppress(); }
    ~zcDTDEventsSuppressor() { zDTDEventsAllow(); }
    zcDTDEventsSuppressor(const zcDTDEventsSuppressor&) = delete;
    zcDTDEventsSuppressor& operator=(const zcDTDEventsSuppressor&) = delete;
};

class zcDocLoadEventsSuppressor
{
public:
    zcDocLoadEventsSuppressor() { zDocLoadEventsSuppress(); }
    ~zcDocLoadEventsSuppressor() { zDocLoadEventsAllow(); }
    zcDocLoadEventsSuppressor(const zcDocLoadEventsSuppressor&) = delete;
    zcDocLoadEventsSuppressor& operator=(const zcDocLoadEventsSuppressor&) = delete;
};
