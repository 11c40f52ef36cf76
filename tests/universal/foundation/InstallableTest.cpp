/*
 * Checks how the shared Workspace is swapped: Workspace::shared() answers one lasting default
 * until a ScopedInstall puts another in its place, and the end of that scope brings the earlier
 * one back.
 */
#include "Workspace.h"

#include "RecordingWorkspace.h"

#include <gtest/gtest.h>

#include <memory>

TEST(Installable, WithoutAnInstalledOneTheDefaultAnswersAndStays)
{
    const std::shared_ptr<Workspace> first = Workspace::shared();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Workspace::shared(), first);
    // Also shows that no recording double is still installed when this test starts.
    EXPECT_EQ(dynamic_cast<RecordingWorkspace*>(first.get()), nullptr);
}

TEST(Installable, AScopedInstallReplacesAndRestoresNestedOnes)
{
    const std::shared_ptr<Workspace> before = Workspace::shared();
    const auto outer = std::make_shared<RecordingWorkspace>();
    const auto inner = std::make_shared<RecordingWorkspace>();
    {
        const Workspace::ScopedInstall installOuter(outer);
        EXPECT_EQ(Workspace::shared(), outer);
        {
            const Workspace::ScopedInstall installInner(inner);
            EXPECT_EQ(Workspace::shared(), inner);
        }
        EXPECT_EQ(Workspace::shared(), outer);
    }
    EXPECT_EQ(Workspace::shared(), before);
}

TEST(Installable, WhatWasHandedOutOutlivesItsReplacement)
{
    std::weak_ptr<RecordingWorkspace> watched;
    std::shared_ptr<Workspace> held;
    {
        auto recording = std::make_shared<RecordingWorkspace>();
        watched = recording;
        // Moving gives up the test's own strong pointer, so that after the block held alone
        // decides whether the object lives.
        const Workspace::ScopedInstall install(std::move(recording));
        held = Workspace::shared();
        const Workspace::ScopedInstall replacement(std::make_shared<RecordingWorkspace>());
        EXPECT_NE(Workspace::shared(), held);
    }
    // Both installs have ended here, the inner one first, as locals are destroyed in reverse
    // order.
    ASSERT_FALSE(watched.expired()) << "the caller still holds it";
    EXPECT_TRUE(held->openURL(QUrl(QStringLiteral("http://127.0.0.1/"))));
    EXPECT_EQ(watched.lock()->calls, QStringList{QStringLiteral("url http://127.0.0.1/")});
    held.reset();
    EXPECT_TRUE(watched.expired());
}
