/*
 * Points the log at a file in a temporary directory, reads it back on demand and restores the
 * previous path on destruction.
 */
#include "LogCapture.h"

#include "DXLCLLogFile.h"

#include <QStringList>

#include <gtest/gtest.h>

LogCapture::LogCapture()
    : m_previousPath(DXLCLLogFile::path())
{
    EXPECT_TRUE(m_directory.isValid());
    DXLCLLogFile::setPath(m_directory.filePath(QStringLiteral("Logs/Test.log")));
    DXLCLLogFile::setMirrorsToStdErr(false);
}

LogCapture::~LogCapture()
{
    DXLCLLogFile::reset();
    if (m_previousPath)
        DXLCLLogFile::setPath(*m_previousPath);
}

QString LogCapture::content() const
{
    return DXLogFileContent();
}

QStringList LogCapture::linesContaining(const QString& text) const
{
    // An empty text matches every piece of the split, also the empty one after a final newline.
    QStringList found;
    for (const QString& line : content().split(u'\n')) {
        if (line.contains(text))
            found.append(line);
    }
    return found;
}
