#pragma once
// Settings of the AI text commands: "/OpenAI" options, the server list, prompt templates, and
// the OpenAI API key, which is kept out of the configuration file in a file only the user can read.
#include <string>
#include <vector>

class zcProperties;

/// Declares the "/OpenAI" options (batching, pause, message boxes, clipboard, progress) on
/// `props` (a stored value wins over the default), then loads the API key (zLoadOpenAIAPIKey).
void zAddOpenAISettingsProperties(zcProperties* props);
/// Declares "/AI" "Servers" and "/OpenAI" "CustomPrompts" with their defaults.
void zAddAIListProperties(zcProperties* props);
/// The default server list: servers on this computer only; network examples are commented out.
const std::wstring& zDefaultAIServers();
/// The default prompt table (tab-separated name, prompt, return format; "$term$" is the text).
const std::wstring& zDefaultOpenAICustomPrompts();

/// The file that holds the API key (in a folder of mode 0700, the file 0600).
std::wstring zOpenAIAPIKeyPath();
/// Stores the key (atomically, mode 0600); an empty key removes the file. False on failure.
bool zSaveOpenAIAPIKey(const std::wstring& key);
/// Reads the key file; a non-empty key becomes the running program's key, an empty or missing
/// one leaves it unchanged. Null `props` does nothing.
void zLoadOpenAIAPIKey(zcProperties* props);
/// The key the requests use (UTF-8); never logged.
const std::string& zGetOpenAIAPIKey();
/// The key as shown in dialogs: all but the last four characters masked.
std::wstring zMaskAPIKey(const std::wstring& key);

/// The server lines of "/AI" "Servers" (carriage returns count as line ends), as UTF-8.
void zGetAI_Servers(std::vector<std::string>& out);
/// The model ollama servers are asked for ("/AI" "OllamaModel", trimmed).
std::wstring zGetOllamaModel();
/// The model asked for when none is configured.
constexpr const wchar_t* kDefaultOllamaModel = L"llama3.2";
/// The lines of "/OpenAI" "CustomPrompts".
void zGetOpenAI_CustomPrompts(std::vector<std::wstring>& out);
