#include "OrdinaryUserAccess.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>


namespace {

// The traditional "nobody".
constexpr uid_t kOrdinaryUser = 65534;
constexpr gid_t kOrdinaryGroup = 65534;

}

OrdinaryUserAccess::OrdinaryUserAccess(const QString& openedDirectory)
    : m_openedDirectory(openedDirectory)
{
    if (::geteuid() != 0)
        return;
    const QByteArray path = QFile::encodeName(m_openedDirectory);
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        m_openedMode = info.st_mode & 07777;
        ::chmod(path.constData(), 0755);
    }
    // Real and effective ids both, since access(2) asks about the real ones; the
    // saved ids stay the superuser's, which lets the destructor take them back.
    m_dropped = ::setresgid(kOrdinaryGroup, kOrdinaryGroup, 0) == 0 && ::setresuid(kOrdinaryUser, kOrdinaryUser, 0) == 0;
    EXPECT_TRUE(m_dropped) << "could not take the rights of an ordinary user";
}

OrdinaryUserAccess::~OrdinaryUserAccess()
{
    if (!m_dropped)
        return;
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0)
        ADD_FAILURE() << "could not take the superuser's rights back";
    if (m_openedMode)
        ::chmod(QFile::encodeName(m_openedDirectory).constData(), m_openedMode);
}
