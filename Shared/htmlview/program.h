#pragma once
// Which program this process is: the editor, the reader or the corpus program. The shared
// libraries are built once for the three, so the parts that differ between them (the HTML view
// kind, the text-command catalogue) ask here. Set once by the program's start-up, then only read.

enum zeHtmlProgram
{
    zHTMLPROGRAM_EDITOR = 0,
    zHTMLPROGRAM_READER = 1,
    zHTMLPROGRAM_CORPUS = 2,
};

/// The program whose rules apply (editor until a program's start-up says otherwise).
void zSetHtmlProgram(zeHtmlProgram program);
zeHtmlProgram zGetHtmlProgram();
