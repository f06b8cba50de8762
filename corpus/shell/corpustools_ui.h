#pragma once
// The corpus program's own Tools menu rows, registered as tool plug-ins: run a Lua script, open
// the documents and log folders, select random sentences, show the installed extensions.
class CCorpus;

/// Registers the rows in menu order (each under a new GUID). The main frame calls it when it is
/// built, before its menus are made.
void zRegisterToolPlugins();
/// Removes every row zRegisterToolPlugins registered (the main frame's destructor).
void zUnregisterToolPlugins();

/// The random sentence selector on `corpus`: asks how many sentences and for the output file,
/// draws them with a progress dialog that can be cancelled, writes them and opens the file;
/// every refusal is told. Nothing for a null corpus.
void zRandomSentenceSelector(CCorpus* corpus);
