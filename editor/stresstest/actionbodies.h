#pragma once
// Which part of the stress tester carries out each action of the catalogue: the run itself (its
// document, windows, frame and menus) or one of the families' files (monkeyrun_ui.h). A row of
// the catalogue without a body here is one a later version gives its target (zStressActionLeftFor);
// the run keeps it at weight 0, and a run that dispatches a row with a body its family does not
// carry out stops with its report.

/// The file of the tester that runs an action.
enum class zeMonkeyBody
{
    None,     ///< no body in this version
    Run,      ///< monkey_ui.cpp
    Entries,  ///< monkeyentries_ui.cpp
    Filters,  ///< monkeyfilters_ui.cpp
    Dialogs,  ///< monkeydialogs_ui.cpp: the Find dialog and the exports
    Links,    ///< monkeylinks_ui.cpp: preview links, section link commands, layout settings
    Users,    ///< monkeyusers_ui.cpp: user accounts and the check-out of database entries
    Corpus,   ///< monkeycorpus_ui.cpp: the F6 corpus panel
};

zeMonkeyBody zMonkeyActionBody(int id);
