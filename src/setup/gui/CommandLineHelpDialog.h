#pragma once

// The dialog that lists the command-line options, shown when the command line
// holds an argument the program does not know. It has no parent (the wizard is
// not shown yet), a heading, a two-column grid of option and description, and
// an OK button. Its descriptions wrap so that the window fits the screen.
// GUI thread only.

#include <wx/dialog.h>

class CommandLineHelpDialog : public wxDialog
{
public:
    struct Row
    {
        const char* option;      // "-mcu <file> [video config]"
        const char* description; // untranslated; the dialog shows the translation
    };
    static constexpr int ROW_COUNT = 13;
    // The grid's rows, in order, from "-h" to "-fast", then "-trace <file>" and
    // "-restore-settings <file>".
    static const Row Rows[ROW_COUNT];

    // The descriptions wrap at this many average characters, or where the
    // screen ends when that is nearer; the window fits the screen.
    static constexpr int kMeasureChars = 60;

    CommandLineHelpDialog();
};
