#pragma once

#include <QtGlobal>

// How many columns the text table may take: COLUMNS when it holds a positive
// number, else the terminal's width when standard output is one, else 80.
class TerminalWidth {
public:
    static constexpr qsizetype kDefaultColumns = 80;

    static qsizetype ofStandardOutput();
};
