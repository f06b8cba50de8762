#pragma once
// Stand-ins for services of subsystems that are not built yet. Each keeps the contract its
// callers rely on (what start-up and shutdown call, what the flags read) and logs that the
// service is not there, so the start-up log shows the whole sequence. Each is replaced by the
// real service when that subsystem arrives.
#include <string>

// ---- Text converters (PDF and other source files to text) ----
void zInitPDFConverter(const std::wstring& converterPath);
void zConvertersInit();
void zConvertersDone();

// ---- Server manager and the program's servers ----
void zServerManagerInit();
void zServerManagerDone();
void zZDServersInit();
void zZDServersDone();
/// Starts the program's server; `showDialog` false starts it with its stored settings.
void zStartZedraServer(bool showDialog);
/// Runs the calls that server threads queued for the GUI thread (none without servers).
void zServerUpdateTest();
/// One "--serversetting" value ("name=value"), written into the options store; logged here.
void zParseCommandLineServerSetting(const std::wstring& setting);

// ---- Corpus search options ----
void zRegisterCorpusSearchProperties();
