#pragma once
// What a script's settings call on a document owes the next save and the run end. A save of a
// database-held document writes only the parts whose change flag is set, so a call that changes
// one of them sets its flag at once; what the program does after the same change made with the
// menu (a section re-sorted by its new method, the style-set switch announced) is left to the
// end of the run.
class zcDocument;

/// What the end of the run still does for a settings call.
enum class zeSettingsFollowUp
{
    None,
    ResortSection,     ///< the call's section got a sort method: ResortEntries(true, true, true)
    StyleSetSwitched,  ///< the current style set changed: Evt_StylesChanged, no dirty flag
};

/// Sets the change flags the call `name` (a bound operation's name) of an object of the registered
/// type `type` calls for: the dictionary's
/// metadata and sound path and a section's name, options, quick links and scripts set
/// m_bRootNodeChanged; sort methods (a section's, added, deleted) m_bSortingChanged; data blocks
/// and the changes of the document's property set m_bPluginsChanged. Other calls set nothing. Null
/// `doc`, `type` or `name`: nothing.
zeSettingsFollowUp zMarkSettingsCall(zcDocument* doc, const char* type, const char* name);
