#pragma once
// The Tools menu's style-file commands: "Load styles", "Save styles" (every set) and "Save current
// styleset". Each works on the current document and does nothing without one. GUI thread.

void Tool_LoadStyles();
void Tool_SaveStyles();
void Tool_SaveStyleSet();
