#include "TerminalScript.h"

QString TerminalScript::scriptForDirectory(const QString& directory)
{
    const QString command = QStringLiteral("cd ") + shellQuoted(directory);
    return QStringLiteral("tell application \"Terminal\"\n"
                          "tell window 1\n"
                          "do script ")
        + appleScriptStringLiteral(command)
        + QStringLiteral("\n"
                         "activate\n"
                         "end tell\n"
                         "end tell\n");
}

QString TerminalScript::shellQuoted(const QString& text)
{
    // Inside single quotes nothing is special but the single quote itself,
    // which closes the quotes, adds an escaped quote and opens them again.
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString TerminalScript::appleScriptStringLiteral(const QString& text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += u'"';
    for (const QChar character : text) {
        switch (character.unicode()) {
        case u'\\':
            literal += QStringLiteral("\\\\");
            break;
        case u'"':
            literal += QStringLiteral("\\\"");
            break;
        // Escaped so that every line of the script stays one line.
        case u'\n':
            literal += QStringLiteral("\\n");
            break;
        case u'\r':
            literal += QStringLiteral("\\r");
            break;
        default:
            literal += character;
        }
    }
    literal += u'"';
    return literal;
}
