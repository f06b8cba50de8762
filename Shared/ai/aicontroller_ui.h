#pragma once
// The AI controller: the named interface "OpenAI" that the text commands call. "Settings" opens
// the "/OpenAI" and "/AI" settings; "DoQuery.<model>" sends the prompt for the term to the server
// the command names, off the GUI thread behind a cancellable progress display, then shows the
// reply, copies it when asked and appends it to the AI log.
#include <string>

/// Registers "OpenAI" with the log file `logPath` (one instance per process; again replaces it).
void zOpenAIController_Init(const std::wstring& logPath);
/// Unregisters it.
void zOpenAIController_Done();
