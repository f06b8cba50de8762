#pragma once
// Menus described as command nodes: the quick-settings (hamburger) menu and the node commands
// that the tree view's and entry list's context menus add for a node. The window side turns the
// descriptions into menus (Shared/menus) and binds each item to its callback or call.
#include <vector>

#include "Shared/menus/commandnode.h"

class CController;
class zcNode;

/// Appends the five node commands of "NodeCommand" (node information and four XML copies), each
/// naming the node by its reference text. A null node adds nothing (reported).
void zGenerateCommandsNode(zcNode* node, std::vector<zsCommandNode>& out);

/// The quick-settings menu: toolbar and icon-size settings, preview commands, audio tags, power
/// mode, the AI page, the server, XML parse settings and the all-sections mode. Items that need the
/// selected section window are left out while there is none.
std::vector<zsCommandNode> zBuildHamburgerMenuNodes(CController* controller);

/// Whether a stress run may pick the quick-settings item of this label: not those that open
/// something outside the program's windows or wait for a person (the AI page, starting the
/// server, printing, the developer tools).
bool zHamburgerItemForStressRuns(const std::wstring& label);
