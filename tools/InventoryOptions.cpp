/*
 * Reads the inventory tool's arguments into one request and builds its help, version and refusal
 * texts. The constructor does the deciding and stores the reason for a refusal, which refusalText
 * prints later; the json, watch and wide flags are read from the parser when asked for.
 */
#include "InventoryOptions.h"

#include "Bundle.h"
#include "Formatter.h"

namespace {

const QString kProgram = QStringLiteral("tarnwick-inventory");

QString usageLine()
{
    return Formatter::format("Usage: %@ [--json] [--wide] [--watch]", kProgram);
}

}

InventoryOptions::InventoryOptions(const QStringList& arguments)
    : m_json(QStringLiteral("json"), QStringLiteral("Print the inventory as JSON (dates in RFC 3339, UTC)."))
    , m_watch(QStringLiteral("watch"),
              QStringLiteral("Follow the disk and print again whenever the inventory changed (JSON: one document per line) "
                             "until SIGINT or SIGTERM."))
    , m_wide(QStringLiteral("wide"),
             QStringLiteral("Print the text table with every column and nothing cut, however wide. Otherwise it fits "
                            "COLUMNS, else the terminal, else 80 columns."))
    , m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Print this help and exit."))
    , m_version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Print the version and exit."))
{
    m_parser.setApplicationDescription(QStringLiteral(
        "Lists the current user's simulator devices with their applications, data containers, app groups and the\n"
        "app-data packages in Downloads, as the Tarnwick window shows them.\n"
        "\n"
        "Exit status: 0 when the inventory was printed (also with no devices), 1 when it could not be written\n"
        "(a closed pipe ends the program quietly), 2 when the simulator devices directory cannot be read,\n"
        "64 when the command line is wrong."));
    m_parser.addOptions({m_json, m_wide, m_watch, m_help, m_version});
    // The parser skips the first element as the program's name; without kProgram in front, the
    // first real argument would be lost.
    if (!m_parser.parse(QStringList{kProgram} + arguments)) {
        // m_request starts as List, so each refusal has to set Refused itself; when no branch is
        // taken, the tool lists.
        m_request = Request::Refused;
        m_refusal = m_parser.errorText();
    } else if (!m_parser.positionalArguments().isEmpty()) {
        // Tested before help and version, so "--help extra" is refused with "Unexpected argument
        // 'extra'."
        m_request = Request::Refused;
        m_refusal = Formatter::format("Unexpected argument '%@'.", m_parser.positionalArguments().first());
    } else if (m_parser.isSet(m_help)) {
        m_request = Request::Help;
    } else if (m_parser.isSet(m_version)) {
        m_request = Request::Version;
    }
}

QString InventoryOptions::helpText() const
{
    // The parser's own first line names no option; ours names them all.
    QString text = m_parser.helpText();
    // The cut starts at the parser's first line break, which ends the usage line, as that has none
    // of its own.
    return usageLine() + text.mid(text.indexOf(u'\n'));
}

QString InventoryOptions::versionText()
{
    const std::shared_ptr<const Bundle> bundle = Bundle::mainBundle();
    return Formatter::format("%@ %@ (%@)\n", kProgram,
                             bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString(),
                             bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString());
}

QString InventoryOptions::refusalText() const
{
    // m_refusal is empty for other requests, which would leave the first line without a reason.
    return Formatter::format("%@: %@\n%@\nTry '%@ --help' for more information.\n", kProgram, m_refusal, usageLine(),
                             kProgram);
}
