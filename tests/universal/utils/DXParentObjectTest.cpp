/*
 * Exercises how a DXParentObject registers children, tags them and notifies them, with small child
 * and parent doubles in place of real ones. The doubles append a line to a shared journal whenever
 * they are called, and the tests compare that journal, or the list of holders, with an expected
 * list. Family bundles the journal, the owning map of children and the parent; it is both the
 * fixture's base and a throwaway object for table rows. The parent does not own what is attached
 * to it, so a child lives only as long as the map or a local pointer holds it.
 */
#include "DXParentObject.h"

#include "DXChildObject.h"
#include "LogCapture.h"
#include "DXDependencyHolder.h"
#include "DXDependencyInfo.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace deps {

// Writes each callback into a shared journal as "name tag" and then runs its
// action, if any, with the notifying parent.
class Probe : public DXChildObject {
public:
    // Only a reference to the journal is kept, so the journal has to outlive the probe.
    Probe(QString name, QStringList& journal)
        : m_name(std::move(name))
        , m_journal(journal)
    {
    }

    // The line is written before the action runs, so the journal shows the order of the calls even
    // when an action attaches, detaches or destroys children. A call without info is written as
    // "none", so probe "a" gives "a none" when untagged and "a [0,Reload]" when tagged with that
    // text.
    void notifyCallBack(DXParentObject& parent, const std::optional<DXDependencyInfo>& info) override
    {
        m_journal.append(m_name + u' ' + (info ? info->describe() : QStringLiteral("none")));
        if (action)
            action(parent);
    }

    // Carries the probe's name into holder descriptions, which lets a test recognise a
    // registration even after its child is gone.
    QString className() const override { return QStringLiteral("Probe-") + m_name; }

    // Empty unless a test sets it. It runs inside the parent's walk over its children, which is
    // how the tests change registrations in the middle of a notification.
    std::function<void(DXParentObject&)> action;

private:
    QString m_name;
    QStringList& m_journal;
};

// A child and a parent that keep the default class names.
class Plain : public DXChildObject {
public:
    void notifyCallBack(DXParentObject&, const std::optional<DXDependencyInfo>&) override {}
};

class Subject : public DXParentObject {
};

// A node of a dependency graph: it notifies its own children, by text when
// it was notified by text, whenever it is notified itself.
class Relay : public DXParentObject, public DXChildObject {
public:
    explicit Relay(QStringList& journal)
        : m_journal(journal)
    {
    }

    // The entry is made before forwarding, so a call is counted even when the forwarding it leads
    // to is dropped. A tag that holds only an integer has no text and therefore takes the plain
    // notify() branch.
    void notifyCallBack(DXParentObject&, const std::optional<DXDependencyInfo>& info) override
    {
        m_journal.append(QStringLiteral("relay"));
        if (info && info->stringInfo())
            notifyForString(*info->stringInfo());
        else
            notify();
    }

private:
    QStringList& m_journal;
};

// The platform's own spelling of an address, as an independent oracle.
QString address(const void* pointer)
{
    // A 64-bit address written as "0x" and 16 digits needs 19 characters with the terminator, so
    // 32 leaves room.
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return QString::fromLatin1(text);
}

// Each registration as "debugInfo tag".
QStringList registrations(const DXParentObject& parent)
{
    // Reads only what the holder itself stores and not the child, so destroyed children are listed
    // too.
    QStringList lines;
    for (const DXDependencyHolder& holder : parent.dxDependencies())
        lines.append(holder.debugInfo() + u' ' + (holder.info() ? holder.info()->describe() : QStringLiteral("none")));
    return lines;
}

// A parent and the children it may know, each kept alive by name until erased.
struct Family {
    // Asking for a name again makes a new probe and drops the map's hold on the old one. Tests
    // that mean the existing child therefore go through children[name] instead.
    std::shared_ptr<Probe> probe(const QString& name)
    {
        auto child = std::make_shared<Probe>(name, journal);
        children[name] = child;
        return child;
    }

    // Declared before the map so that it is destroyed after the probes that refer to it.
    QStringList journal;
    std::map<QString, std::shared_ptr<Probe>> children;
    Subject parent;
};

// googletest builds a new fixture object for each test, so the journal and registrations start
// empty. Family stays separate from testing::Test so that a test can also create plain instances
// of it.
class DependencyTest : public testing::Test, public Family {
};

}

using namespace deps;

TEST(DXDependencyInfo, TagsDescribeTheirIntegerAndText)
{
    struct Case {
        DXDependencyInfo info;
        qint32 intInfo;
        std::optional<QString> stringInfo;
        const char* describe;
        const char* description;
    };
    // A text tag has integer 0, and an integer tag has no text, shown as "(null)". A null QString
    // still counts as a text and gives "[0,]". The smallest qint32 is spelled -2147483647 - 1
    // because 2147483648 does not fit an int.
    const Case cases[] = {
        {DXDependencyInfo::dxDependencyInfoWithInt(7), 7, std::nullopt, "[7,(null)]", "<DXDependencyInfo:7>"},
        {DXDependencyInfo::dxDependencyInfoWithInt(-2147483647 - 1), -2147483647 - 1, std::nullopt,
         "[-2147483648,(null)]", "<DXDependencyInfo:-2147483648>"},
        {DXDependencyInfo::dxDependencyInfoWithString(QStringLiteral("reload")), 0, QStringLiteral("reload"),
         "[0,reload]", "<DXDependencyInfo:reload>"},
        {DXDependencyInfo::dxDependencyInfoWithString(QString()), 0, QString(), "[0,]", "<DXDependencyInfo:>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.info.intInfo(), c.intInfo) << c.describe;
        // Compares optionals, so a missing text and an empty text are told apart here.
        EXPECT_EQ(c.info.stringInfo(), c.stringInfo) << c.describe;
        EXPECT_EQ(c.info.describe(), QString::fromUtf8(c.describe));
        EXPECT_EQ(c.info.description(), QString::fromUtf8(c.description));
    }
}

TEST_F(DependencyTest, HoldersDescribeTheChildItsClassAndTheTag)
{
    const std::shared_ptr<Probe> a = probe(QStringLiteral("a"));
    const auto plain = std::make_shared<Plain>();
    const QString at = address(a.get());
    // Without a tag the description ends in a bare "(null)"; with an integer tag the null stands
    // only for the text, as in "[3,(null)]".
    EXPECT_EQ(DXDependencyHolder::dependencyHolderForChild(a).describe(), at + QStringLiteral("(Probe-a)(null)"));
    EXPECT_EQ(DXDependencyHolder::dependencyHolderForChild(a, QStringLiteral("x")).describe(),
              at + QStringLiteral("(Probe-a)[0,x]"));
    EXPECT_EQ(DXDependencyHolder::dependencyHolderForChild(a, 3).describe(), at + QStringLiteral("(Probe-a)[3,(null)]"));
    EXPECT_EQ(DXDependencyHolder::dependencyHolderForChild(plain).describe(),
              address(plain.get()) + QStringLiteral("(deps::Plain)(null)"));
}

TEST_F(DependencyTest, RegistrationsKeepOneHolderPerChildInOrder)
{
    using Edit = std::function<void(Family&)>;
    struct Case {
        const char* name;
        Edit edit;
        QStringList expected;
    };
    const Case cases[] = {
        {"the same child again keeps its place and takes the new tag",
         [](Family& t) {
             t.parent.attach(t.probe(QStringLiteral("a")), QStringLiteral("one"));
             t.parent.attach(t.probe(QStringLiteral("b")));
             // Taken from the map, since probe("a") would create a different child and this would
             // then be a third registration.
             t.parent.attach(t.children[QStringLiteral("a")], 5);
         },
         {QStringLiteral("Probe-a [5,(null)]"), QStringLiteral("Probe-b none")}},
        {"a tag can be dropped again",
         [](Family& t) {
             t.parent.attach(t.probe(QStringLiteral("a")), 3);
             t.parent.attach(t.children[QStringLiteral("a")]);
         },
         {QStringLiteral("Probe-a none")}},
        {"added holders replace in place too",
         [](Family& t) {
             const std::shared_ptr<Probe> a = t.probe(QStringLiteral("a"));
             t.parent.addDependency(DXDependencyHolder::dependencyHolderForChild(a, QStringLiteral("x")));
             t.parent.addDependency(DXDependencyHolder::dependencyHolderForChild(t.probe(QStringLiteral("b")), 1));
             t.parent.addDependency(DXDependencyHolder::dependencyHolderForChild(a, QStringLiteral("y")));
         },
         {QStringLiteral("Probe-a [0,y]"), QStringLiteral("Probe-b [1,(null)]")}},
        {"detaching a child that was never attached changes nothing",
         [](Family& t) {
             t.parent.attach(t.probe(QStringLiteral("a")));
             t.parent.attach(t.probe(QStringLiteral("b")), QStringLiteral("x"));
             // The probe "c" is created here only to be a child the parent has not met.
             t.parent.detach(t.probe(QStringLiteral("c")));
         },
         {QStringLiteral("Probe-a none"), QStringLiteral("Probe-b [0,x]")}},
        {"detaching from the middle keeps the order",
         [](Family& t) {
             t.parent.attach(t.probe(QStringLiteral("a")));
             t.parent.attach(t.probe(QStringLiteral("b")));
             t.parent.attach(t.probe(QStringLiteral("c")));
             t.parent.detach(t.children[QStringLiteral("b")]);
             // The second detach finds nothing to remove and must leave "a" and "c" as they are.
             t.parent.detach(t.children[QStringLiteral("b")]);
         },
         {QStringLiteral("Probe-a none"), QStringLiteral("Probe-c none")}},
    };
    for (const Case& c : cases) {
        // A Family for this row alone, so registrations from one row cannot reach the next; the
        // fixture's own parent is not used.
        Family fresh;
        c.edit(fresh);
        EXPECT_EQ(registrations(fresh.parent), c.expected) << c.name;
    }
}

TEST_F(DependencyTest, IndexForChildFindsThePositionOrAnswersTheLargestSignedValue)
{
    parent.attach(probe(QStringLiteral("a")));
    parent.attach(probe(QStringLiteral("b")));
    EXPECT_EQ(parent.indexForChild(children[QStringLiteral("a")]), 0u);
    EXPECT_EQ(parent.indexForChild(children[QStringLiteral("b")]), 1u);
    // The value is written out as 2^63 - 1 here and by its constant on the next line, so changing
    // the constant fails the test.
    EXPECT_EQ(parent.indexForChild(probe(QStringLiteral("c"))), 9223372036854775807ULL);
    EXPECT_EQ(parent.indexForChild(std::weak_ptr<DXChildObject>()), DXParentObject::NotFound);
}

TEST_F(DependencyTest, ChildrenInsideOneOwnerAreTwoChildren)
{
    struct Pair {
        Plain first;
        Plain second;
    };
    const auto pair = std::make_shared<Pair>();
    // The aliasing constructor gives both pointers the same control block but different addresses.
    // Comparing children by owner alone would take them for one child, and the second attach would
    // replace the first.
    const std::shared_ptr<DXChildObject> first(pair, &pair->first);
    const std::shared_ptr<DXChildObject> second(pair, &pair->second);
    parent.attach(first);
    parent.attach(second, 2);
    EXPECT_EQ(parent.dxDependencies().size(), 2);
    EXPECT_EQ(parent.indexForChild(first), 0u);
    EXPECT_EQ(parent.indexForChild(second), 1u);
}

TEST_F(DependencyTest, NotifyCallsEveryChildWithItsOwnTag)
{
    parent.attach(probe(QStringLiteral("a")), QStringLiteral("Reload"));
    parent.attach(probe(QStringLiteral("b")));
    parent.attach(probe(QStringLiteral("c")), 7);
    // Collects the parent passed to "b", to check that it is the notifying object itself and that
    // it arrives once.
    std::vector<DXParentObject*> callers;
    children[QStringLiteral("b")]->action = [&callers](DXParentObject& caller) { callers.push_back(&caller); };
    parent.notify();
    EXPECT_EQ(journal, (QStringList{QStringLiteral("a [0,Reload]"), QStringLiteral("b none"),
                                    QStringLiteral("c [7,(null)]")}));
    EXPECT_EQ(callers, std::vector<DXParentObject*>{&parent});
}

TEST_F(DependencyTest, NotifyForStringCallsMatchingTextsIgnoringCaseAndChildrenWithoutText)
{
    parent.attach(probe(QStringLiteral("a")), QStringLiteral("Reload"));
    parent.attach(probe(QStringLiteral("b")));
    parent.attach(probe(QStringLiteral("c")), QStringLiteral("other"));
    parent.attach(probe(QStringLiteral("d")), 7);
    parent.attach(probe(QStringLiteral("e")), QStringLiteral("RELOAD"));
    parent.attach(probe(QStringLiteral("f")), QStringLiteral("GRÖßE"));
    parent.attach(probe(QStringLiteral("g")), QString());
    struct Case {
        QString text;
        QStringList called;
    };
    // Traced for "reload": "a" and "e" match whatever their case, while "b" has no tag and "d" has
    // a tag without text, so both are always called. The match covers the whole text, so
    // "reloaded" reaches neither "a" nor "e", and it folds letters beyond ASCII, as "größe" shows.
    // The null text of "g" is a text and matches only the empty one.
    const Case cases[] = {
        {QStringLiteral("reload"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("e")}},
        {QStringLiteral("OTHER"), {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("größe"), {QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("f")}},
        {QString(), {QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("g")}},
        {QStringLiteral("reloaded"), {QStringLiteral("b"), QStringLiteral("d")}},
    };
    for (const Case& c : cases) {
        journal.clear();
        parent.notifyForString(c.text);
        QStringList expected;
        // The children receive the text of the call and not their own tag: "d", registered with 7,
        // hears "[0,reload]", and so does "e", registered as "RELOAD".
        for (const QString& name : c.called)
            expected.append(name + QStringLiteral(" [0,") + c.text + u']');
        EXPECT_EQ(journal, expected) << c.text.toStdString();
    }
}

TEST_F(DependencyTest, ADestroyedChildKeepsItsHolderAndHearsNothing)
{
    std::weak_ptr<DXChildObject> gone = probe(QStringLiteral("a"));
    parent.attach(children[QStringLiteral("a")], QStringLiteral("x"));
    parent.attach(probe(QStringLiteral("b")));
    // Drops the last owning pointer. The assertion that follows would fail if attaching had kept
    // the child alive.
    children.erase(QStringLiteral("a"));
    ASSERT_TRUE(gone.expired());

    parent.notify();
    parent.notifyForString(QStringLiteral("x"));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("b none"), QStringLiteral("b [0,x]")}));
    ASSERT_EQ(parent.dxDependencies().size(), 2);
    EXPECT_EQ(parent.dxDependencies().at(0).child(), nullptr);
    // The address has become null, but the class name is still there, so the holder must have
    // taken it while the child was alive.
    EXPECT_EQ(parent.dxDependencies().at(0).describe(), QStringLiteral("0x0(Probe-a)[0,x]"));
    // An expired pointer still identifies its registration, which is what lets the detach below
    // remove it.
    EXPECT_EQ(parent.indexForChild(gone), 0u);
    EXPECT_EQ(parent.indexForChild(probe(QStringLiteral("new"))), DXParentObject::NotFound);

    parent.detach(gone);
    EXPECT_EQ(registrations(parent), QStringList{QStringLiteral("Probe-b none")});
}

TEST_F(DependencyTest, CallbacksMayDetachAndAttachWhileTheParentNotifies)
{
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                QStringLiteral("e")})
        parent.attach(probe(name));
    // Weak pointers, because an action that owned its own probe would form a cycle and keep that
    // probe alive for good.
    const std::weak_ptr<DXChildObject> a = children[QStringLiteral("a")];
    const std::weak_ptr<DXChildObject> c = children[QStringLiteral("c")];
    const std::shared_ptr<Probe> late = probe(QStringLiteral("late"));
    // Removes the very child whose callback is running.
    children[QStringLiteral("a")]->action = [a](DXParentObject& caller) { caller.detach(a); };
    children[QStringLiteral("b")]->action = [c](DXParentObject& caller) { caller.detach(c); };
    // Destroys "e" before its turn without detaching it, and attaches a child during the walk.
    children[QStringLiteral("d")]->action = [this, late](DXParentObject& caller) {
        children.erase(QStringLiteral("e"));
        caller.attach(late);
    };

    parent.notify();
    EXPECT_EQ(journal, (QStringList{QStringLiteral("a none"), QStringLiteral("b none"), QStringLiteral("d none")}))
        << "c was detached and e destroyed before their turn; late came after the walk began";
    // The detached "a" and "c" are gone, the destroyed "e" keeps its holder, and "late" was added
    // at the end.
    EXPECT_EQ(registrations(parent), (QStringList{QStringLiteral("Probe-b none"), QStringLiteral("Probe-d none"),
                                                  QStringLiteral("Probe-e none"), QStringLiteral("Probe-late none")}));

    // The actions run again in this second walk: detaching "c" and erasing "e" find nothing, and
    // attaching "late" replaces its own entry. "late" is called now because it was registered
    // before the walk began.
    journal.clear();
    parent.notifyForString(QStringLiteral("again"));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("b [0,again]"), QStringLiteral("d [0,again]"),
                                    QStringLiteral("late [0,again]")}));
}

TEST_F(DependencyTest, DescribeDependenciesListsTheParentAndEachHolder)
{
    EXPECT_EQ(parent.describeDependencies(), QStringLiteral("Dep For ") + address(&parent) + QStringLiteral("(deps::Subject) 0\n"));
    EXPECT_EQ(parent.parentCurrentDescription(), QString());

    parent.attach(probe(QStringLiteral("a")), QStringLiteral("x"));
    parent.attach(probe(QStringLiteral("b")), 4);
    // The heading ends with the number of holders, and the lines after it are numbered from zero
    // with two digits.
    const QString expected = QStringLiteral("Dep For ") + address(&parent) + QStringLiteral("(deps::Subject) 2\n")
                             + QStringLiteral("Dep00 ") + address(children[QStringLiteral("a")].get())
                             + QStringLiteral("(Probe-a)[0,x]\n") + QStringLiteral("Dep01 ")
                             + address(children[QStringLiteral("b")].get()) + QStringLiteral("(Probe-b)[4,(null)]\n");
    EXPECT_EQ(parent.describeDependencies(), expected);
}

// Nodes that forward to each other would recurse until the stack ran out.
TEST_F(DependencyTest, ANotificationThatComesBackToANotifyingParentIsDropped)
{
    struct Case {
        const char* name;
        int relays;
        bool byText;
        // Every node once, and the first once more: it hears the loop come
        // back and drops it.
        qsizetype relayed;
    };
    const Case cases[] = {
        {"a node its own child", 1, false, 2},
        {"two nodes forwarding to each other", 2, false, 3},
        {"a ring of three by text", 3, true, 4},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // Declared before the ring because the relays keep a reference to it.
        QStringList relayed;
        std::vector<std::shared_ptr<Relay>> ring;
        for (int i = 0; i < c.relays; ++i)
            ring.push_back(std::make_shared<Relay>(relayed));
        // Links each relay to the next and the last to the first. With one relay, (0 + 1) % 1 is
        // 0, so it becomes its own child.
        for (int i = 0; i < c.relays; ++i)
            ring[static_cast<std::size_t>(i)]->attach(ring[static_cast<std::size_t>((i + 1) % c.relays)]);
        parent.attach(ring.front());
        // The second round shows that a parent stops counting as notifying once its walk ends.
        // Were the mark to stay, the first relay would be heard once and forward nothing.
        for (int round = 0; round < 2; ++round) {
            relayed.clear();
            if (c.byText)
                parent.notifyForString(QStringLiteral("x"));
            else
                parent.notify();
            EXPECT_EQ(relayed.size(), c.relayed) << c.name << ", round " << round;
        }
        const QStringList dropped = log.linesContaining(QStringLiteral("dropped: it is already notifying"));
        EXPECT_EQ(dropped.size(), 2) << c.name << ": once per round";
        for (const QString& line : dropped)
            EXPECT_TRUE(line.contains(QStringLiteral("WARN"))) << line.toStdString();
        // The parent is shared by all rows, so this ring's registration is taken out before the
        // ring is destroyed.
        parent.detach(ring.front());
    }
}

TEST_F(DependencyTest, ManyChildrenAreEachCalledOnceInOrderAndDetachedByIdentity)
{
    // At this size a linear search on each attach would cost about 800 million comparisons (40000
    // * 40000 / 2), so the test becomes slow if finding a child stops being quick.
    constexpr int kChildren = 40000;
    QStringList heard;
    std::vector<std::shared_ptr<Probe>> many;
    many.reserve(kChildren);
    for (int i = 0; i < kChildren; ++i) {
        many.push_back(std::make_shared<Probe>(QString::number(i), heard));
        parent.attach(many.back(), i);
    }
    // A second registration of each replaces the first in place.
    for (int i = 0; i < kChildren; i += 1000)
        parent.attach(many[static_cast<std::size_t>(i)], -i);
    // Removes 1, 1001, 2001 and so on up to 39001, which is 40 children spread over the list.
    for (int i = 1; i < kChildren; i += 1000)
        parent.detach(many[static_cast<std::size_t>(i)]);
    parent.detach(probe(QStringLiteral("stranger")));
    parent.notify();
    QStringList expected;
    for (int i = 0; i < kChildren; ++i) {
        // Numbers that leave remainder 1 were detached. Multiples of 1000 carry the negated tag of
        // their second registration, so child 1000 writes "1000 [-1000,(null)]".
        if (i % 1000 != 1)
            expected.append(QString::number(i) + QStringLiteral(" [%1,(null)]").arg(i % 1000 == 0 ? -i : i));
    }
    EXPECT_EQ(heard, expected);
    // Child 2 moved up one place when child 1 was detached, so positions have to be renewed after
    // a removal.
    EXPECT_EQ(parent.indexForChild(many[2]), 1u);
    EXPECT_EQ(parent.indexForChild(many[1]), DXParentObject::NotFound);
}
