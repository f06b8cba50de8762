// A started controller over a frame without windows, with a small dictionary as the application's
// document and a clipboard that records what is copied: the ground for calling the named
// interfaces as links, hex lists and scripts do.
#pragma once

#include <string>
#include <vector>

#include "Shared/text/clipboard.h"
#include "editor/control/controller.h"
#include "editor/control/controllerframe.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/noderef.h"
#include "quendle/runtime/appcontext.h"

// Answers questions about windows with null, zero or an empty list, and records requests in public
// members. Tests check those members to see what a controller asked of its frame.
class CQuietFrame : public zcControllerFrame
{
public:
    wxWindow* GetControllerParent() override { return nullptr; }
    void GetControllerFrameSize(int& w, int& h) const override { w = 1000, h = 800; }
    void ShowHelp(const std::wstring& topic) override { help.push_back(topic); }
    std::vector<CSectionWindow*> GetSectionWindowList() const override { return {}; }
    // Returns whatever the test has put into targets. The pointers are not owned, so the objects
    // must outlive their use by the controller.
    std::vector<zcSectionSettingsTarget*> GetSectionSettingsTargets() override { return targets; }
    unsigned GetWindowListCount() const override { return 0; }
    bool HasTabs() const override { return false; }
    CSectionWindow* GetSelectedSectionWindow() const override { return nullptr; }
    CSectionWindow* FindSectionWindowForNode(zcNode*) const override { return nullptr; }
    void PostMenuCommand(int id) override { posted.push_back(id); }
    void ApplyToolbarIconSizes(bool mainToolbar) override { toolbarRebuilds.push_back(mainToolbar); }
    void OpenBrowserWindow(const std::wstring& url) override { browsed.push_back(url); }
    bool IsLowPowerMode() const override { return lowPower; }
    void ToggleLowPowerMode() override { lowPower = !lowPower; }
    // Notes the text but returns false, so the caller is told that no entry was made.
    bool NewEntryInSelectedSection(const std::wstring& text) override
    {
        newEntries.push_back(text);
        return false;
    }
    void OpenCharacterTool(const std::wstring& text, int width, int height) override
    {
        characterTools.push_back(text);
        characterToolSize = {width, height};
    }

    std::vector<zcSectionSettingsTarget*> targets;
    std::vector<std::wstring> help;
    std::vector<int> posted;
    std::vector<bool> toolbarRebuilds;
    std::vector<std::wstring> browsed;
    bool lowPower = false;
    std::vector<std::wstring> newEntries, characterTools;
    std::pair<int, int> characterToolSize;
};

struct SInterfaces
{
    // Declared before the controller and therefore destroyed after it, as the controller is given
    // a pointer to this frame.
    CQuietFrame frame;
    CController controller;
    zcDocument doc;
    zcEntry* entry = nullptr;
    zcNode* sense = nullptr;
    std::vector<std::wstring> clipboard;

    // The controller is started and given its frame before it is made global. The document is
    // handed to the application only at the end, when its entry is in place.
    SInterfaces()
    {
        controller.ControllerInit(false);
        controller.SetFrame(&frame);
        zSetController(&controller);
        // The writer captures this, so it has to be replaced before the fixture goes. Returning
        // true reports the copy as successful.
        zSetClipboardWriter([this](const std::wstring& text) {
            clipboard.push_back(text);
            return true;
        });
        doc.CreateDoc(L"Zedra");
        doc.CreateDefaultZedraDTD();
        doc.SetupDefaultSorting();
        auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
        doc.SetDictionary(dict);
        dict->Create(L"Test", L"English", 0, L"Afrikaans", 0, L"", L"");
        entry = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        entry->SetLemmaSign(L"apple");
        sense = doc.AllocateElementByID(ELEMID_SENSE);
        entry->AddChildLast(sense);
        // Language 0 is English, the first one named in Create. The sense is already attached, so
        // the entry goes in complete.
        dict->GetLanguage(0)->InsertEntry(entry);
        zApp()->AppSetDoc(&doc);
    }
    // Clears the global pointers to the document, the writer and the controller while the members
    // still exist, then shuts the controller down. Otherwise the next test could reach destroyed
    // objects.
    ~SInterfaces()
    {
        zApp()->AppSetDoc(nullptr);
        zSetClipboardWriter({});
        zSetController(nullptr);
        controller.ControllerDone();
    }
    // Looks in the global registry, not in this controller, so it finds an interface only while it
    // is registered there.
    zcInterface* Find(const char* name) { return zcInterfaceRegistry::FindNamedInterface(name); }
    std::wstring Ref(zcNode* node) { return zNodeToReference(node); }
};
