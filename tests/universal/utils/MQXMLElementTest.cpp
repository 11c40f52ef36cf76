/*
 * Checks how MQXMLElement trees are built, searched, written as XML and destroyed. Small trees are
 * compared with exact strings, and values that need escaping are written with toXML and parsed
 * again by MQXMLReader to show that they survive the trip. Elements are shared pointers and a
 * parent owns its children, so a subtree can outlive the tree it came from. Chains of thousands of
 * levels check that this work does not use stack space for each level.
 */
#include "MQXMLElement.h"
#include "MQXMLReader.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Element = MQXMLElement::Element;

// a(b(c(c), d), c, e(b)) — tags, with the element's own tag as its value, so matches can be told apart.
Element sampleTree()
{
    const auto make = [](const QString& tag, const QString& value) { return MQXMLElement::elementWithValue(tag, value); };
    Element root = make(u"a"_s, u"root"_s);
    Element b = make(u"b"_s, u"b1"_s);
    Element c = make(u"c"_s, u"outer"_s);
    c->addChild(make(u"c"_s, u"inner"_s));
    b->addChild(c);
    b->addChild(make(u"d"_s, u"d1"_s));
    root->addChild(b);
    // Added after "b" but one level higher than "outer", so only a breadth-first search finds it
    // first.
    root->addChild(make(u"c"_s, u"shallow"_s));
    Element e = make(u"e"_s, u"e1"_s);
    e->addChild(make(u"b"_s, u"b2"_s));
    root->addChild(e);
    return root;
}

QStringList valuesOf(const MQXMLElement::Elements& elements)
{
    // An element without a value shows up as "?", so it still takes a place in the list.
    QStringList values;
    for (const Element& element : elements)
        values.append(element->value().value_or(u"?"_s));
    return values;
}

// A chain of elements each holding the next, the innermost tagged "leaf".
Element chain(int depth)
{
    // The depth includes the root: chain(3) is n, n, leaf. A depth of 1 gives a lone "n" without a
    // leaf.
    Element root = MQXMLElement::element(u"n"_s);
    // A plain pointer is enough, because once an element is added its parent keeps it alive after
    // the local "next" is gone.
    MQXMLElement* last = root.get();
    for (int level = 1; level < depth; ++level) {
        Element next = MQXMLElement::element(level + 1 == depth ? u"leaf"_s : u"n"_s);
        last->addChild(next);
        last = next.get();
    }
    return root;
}

TEST(MQXMLElementTest, FactoriesFillTagAndValue)
{
    const Element tagged = MQXMLElement::element(u"a"_s);
    EXPECT_EQ(tagged->tag(), u"a"_s);
    EXPECT_EQ(tagged->value(), std::nullopt);
    // No children and an empty list of children are different states, and they are written
    // differently by toXML.
    EXPECT_EQ(tagged->children(), std::nullopt);
    EXPECT_EQ(tagged->params(), std::nullopt);
    const Element valued = MQXMLElement::elementWithValue(u"a"_s, u"v"_s);
    EXPECT_EQ(valued->value(), u"v"_s);
    const Element text = MQXMLElement::elementValue(u"t"_s);
    EXPECT_EQ(text->tag(), std::nullopt);
    EXPECT_EQ(text->value(), u"t"_s);
}

TEST(MQXMLElementTest, AttributesKeepInsertionOrderAndFirstNameAnswers)
{
    const Element element = MQXMLElement::element(u"a"_s);
    element->addParameter(u"z"_s, u"1"_s);
    element->addParameter(u"b"_s, u"2"_s);
    // The repeated name is stored as a third entry. valueForParameter and toXML use the first "z",
    // while attributeDict lets the last one win and answers "3".
    element->addParameter(u"z"_s, u"3"_s);
    ASSERT_TRUE(element->params());
    EXPECT_EQ(element->params()->size(), 3u);
    EXPECT_EQ(element->valueForParameter(u"z"_s), u"1"_s);
    EXPECT_EQ(element->valueForParameter(u"Z"_s), std::nullopt);
    EXPECT_EQ(element->attributeDict(), (QVariantMap{{u"z"_s, u"3"_s}, {u"b"_s, u"2"_s}}));
    // XML allows a name once per element: the one written is the one valueForParameter answers.
    EXPECT_EQ(element->toXML(std::nullopt), u"<a z=\"1\" b=\"2\"></a>\n"_s);

    // A QVariantMap is ordered by key, so "x" is written before "y", and the integer 8 becomes
    // text. The XmlAttributes overload below keeps the order it is given.
    element->setAttributeDict(QVariantMap{{u"y"_s, u"9"_s}, {u"x"_s, 8}});
    EXPECT_EQ(element->toXML(std::nullopt), u"<a x=\"8\" y=\"9\"></a>\n"_s);
    element->setAttributeDict(XmlAttributes{{u"q"_s, u"1"_s}, {u"p"_s, u"2"_s}});
    EXPECT_EQ(element->toXML(std::nullopt), u"<a q=\"1\" p=\"2\"></a>\n"_s);
    element->setAttributeDict(QVariantMap());
    EXPECT_EQ(element->valueForParameter(u"q"_s), std::nullopt);
}

TEST(MQXMLElementTest, SearchIsBreadthFirstAndDoesNotLookInsideMatches)
{
    const Element root = sampleTree();
    struct Case {
        const char16_t* tag;
        QStringList all;
        const char16_t* first;
    };
    // For "c", "shallow" lies at depth 1 and "outer" at depth 2, while "inner" is left out because
    // it sits inside a match. Case matters, so "C" finds nothing.
    const Case cases[] = {
        {u"c", {u"shallow"_s, u"outer"_s}, u"shallow"},
        {u"b", {u"b1"_s, u"b2"_s}, u"b1"},
        {u"d", {u"d1"_s}, u"d1"},
        {u"a", {}, nullptr}, // the element itself is not tested
        {u"C", {}, nullptr},
    };
    for (const Case& row : cases) {
        const QString tag = QString::fromUtf16(row.tag);
        EXPECT_EQ(valuesOf(root->findElements(tag)), row.all) << tag.toStdString();
        const Element first = root->findFirstElement(tag);
        EXPECT_EQ(first ? first->value() : std::nullopt,
                  row.first ? std::optional(QString::fromUtf16(row.first)) : std::nullopt)
            << tag.toStdString();
    }
    // With true as the second argument the search ends at the first match.
    EXPECT_EQ(valuesOf(root->searchElement(u"c"_s, true)), QStringList{u"shallow"_s});
}

TEST(MQXMLElementTest, WritesIndentedXML)
{
    const Element withChildren = MQXMLElement::elementWithValue(u"a"_s, u"top"_s);
    withChildren->addParameter(u"x"_s, u"1"_s);
    const Element b = MQXMLElement::element(u"b"_s);
    b->addChild(MQXMLElement::elementWithValue(u"c"_s, u"deep"_s));
    withChildren->addChild(b);
    withChildren->addChild(MQXMLElement::elementValue(u"loose text"_s));
    withChildren->addChild(MQXMLElement::element(u"e"_s));
    // An element with an empty list is written over two lines, unlike one without a list, which
    // stays on a single line.
    const Element emptyList = MQXMLElement::element(u"l"_s);
    emptyList->setChildren(MQXMLElement::Elements());

    struct Case {
        const char* name;
        Element element;
        std::optional<QString> indent;
        QString xml;
    };
    // The indent is put before every line, and children go two spaces deeper behind it. An element
    // with children writes its own value on a separate line ahead of them, at its own indent, as
    // "#top" shows.
    const Case cases[] = {
        {"empty body", MQXMLElement::element(u"a"_s), std::nullopt, u"<a></a>\n"_s},
        {"value", MQXMLElement::elementWithValue(u"a"_s, u"v"_s), u"> "_s, u"> <a>v</a>\n"_s},
        {"text node", MQXMLElement::elementValue(u"t"_s), u"  "_s, u"  t\n"_s},
        {"empty children list", emptyList, std::nullopt, u"<l>\n</l>\n"_s},
        {"tree", withChildren, u"#"_s,
         u"#<a x=\"1\">\n#top\n#  <b>\n#    <c>deep</c>\n#  </b>\n#  loose text\n#  <e></e>\n#</a>\n"_s},
    };
    for (const Case& row : cases)
        EXPECT_EQ(row.element->toXML(row.indent), row.xml) << row.name;
}

TEST(MQXMLElementTest, Descriptions)
{
    const Element parent = MQXMLElement::elementWithValue(u"p"_s, u"v"_s);
    parent->addChild(MQXMLElement::element(u"c"_s));
    parent->addChild(MQXMLElement::element(u"c"_s));
    const Element emptyList = MQXMLElement::element(u"l"_s);
    emptyList->setChildren(MQXMLElement::Elements());
    const Element text = MQXMLElement::elementValue(u"t"_s);
    struct Case {
        Element element;
        QString description;
        QString debugDescription;
    };
    // The debug form adds the value and the number of children, and leaves the count out for an
    // empty list. A text node has no tag, so its debug form is empty between the brackets.
    const Case cases[] = {
        {parent, u"MQXMLElement<p>"_s, u"MQXMLElement<p=v>(2 children)"_s},
        {MQXMLElement::element(u"a"_s), u"MQXMLElement<a>"_s, u"MQXMLElement<a>"_s},
        {emptyList, u"MQXMLElement<l>"_s, u"MQXMLElement<l>"_s},
        {text, u"MQXMLElement<!--Value>"_s, u"MQXMLElement<>"_s},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(row.element->description(), row.description);
        EXPECT_EQ(row.element->debugDescription(), row.debugDescription);
    }
}

TEST(MQXMLElementTest, EscapesValuesSoTheyReadBack)
{
    // An XML parser turns a literal tab or line break in an attribute into a space, and a carriage
    // return in text into a line feed. These characters come back intact only when written as
    // numeric references.
    const QString attribute = u"<&> \"double\" 'single' tab\there line\nbreak cr\rend \U0001F600"_s;
    const QString text = u"if(a<b&&c>d){s=\"'\";}\ttab]]>\U0001F600"_s;
    const Element element = MQXMLElement::elementWithValue(u"a"_s, text);
    element->addParameter(u"v"_s, attribute);
    // With a child present, the text is written on a line of its own, and it must read back
    // without the line breaks added around it.
    element->addChild(MQXMLElement::elementWithValue(u"b"_s, u"x&y"_s));

    EXPECT_EQ(MQXMLElement::elementWithValue(u"a"_s, u"<&>\"'\r"_s)->toXML(std::nullopt),
              u"<a>&lt;&amp;&gt;\"'&#13;</a>\n"_s);
    // Attributes are enclosed in double quotes, so here the double quote is escaped too, while the
    // single quote can stay. In element text neither is escaped.
    const Element quoted = MQXMLElement::element(u"a"_s);
    quoted->addParameter(u"v"_s, u"<&>\"'\t\n\r"_s);
    EXPECT_EQ(quoted->toXML(std::nullopt), u"<a v=\"&lt;&amp;&gt;&quot;'&#9;&#10;&#13;\"></a>\n"_s);

    const Element read = MQXMLReader::elementForData(element->toXML(std::nullopt).toUtf8());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->valueForParameter(u"v"_s), attribute);
    EXPECT_EQ(read->value(), text);
    ASSERT_TRUE(read->findFirstElement(u"b"_s));
    EXPECT_EQ(read->findFirstElement(u"b"_s)->value(), u"x&y"_s);
}

TEST(MQXMLElementTest, NamesThatAreNoXmlNamesAreWrittenSoTheyReadBack)
{
    // A character that a name cannot hold becomes an underscore, and one that is only barred from
    // the first place gets an underscore in front, as in "_1st". The emoji is two UTF-16 units and
    // gives two underscores.
    const struct {
        QString name;
        QString written;
    } cases[] = {
        {u"a b<c"_s, u"a_b_c"_s},
        {u""_s, u"_"_s},
        {u"1st"_s, u"_1st"_s},
        {u"-x"_s, u"_-x"_s},
        {u"a\u00aa"_s, u"a_"_s},
        {u"\U0001F600"_s, u"__"_s},
        {u"\u65e5\u8a18"_s, u"\u65e5\u8a18"_s},
        {u"ns:tag.x-1"_s, u"ns:tag.x-1"_s},
    };
    for (const auto& row : cases) {
        const Element element = MQXMLElement::element(row.name);
        element->addParameter(row.name, u"1"_s);
        // A second attribute of the same name would make the document malformed, so the parse
        // succeeds only because the first alone is written.
        element->addParameter(row.name, u"2"_s);
        element->addChild(MQXMLElement::elementWithValue(row.name, u"text"_s));
        const Element read = MQXMLReader::elementForData(element->toXML(std::nullopt).toUtf8());
        ASSERT_TRUE(read) << element->toXML(std::nullopt).toStdString();
        EXPECT_EQ(read->tag(), row.written);
        EXPECT_EQ(read->attributeDict(), (QVariantMap{{row.written, u"1"_s}}));
        ASSERT_TRUE(read->findFirstElement(row.written));
        EXPECT_EQ(read->findFirstElement(row.written)->value(), u"text"_s);
    }
}

TEST(MQXMLElementTest, CharactersXmlCannotHoldAreWrittenAsReplacementCharacters)
{
    // Control characters, two noncharacters and two surrogates without a partner: the high one is
    // followed by "d" and the low one ends the string. Each is replaced singly, so the length
    // stays at 10.
    const QString forbidden = u"a"_s + QChar(0x01) + u"b"_s + QChar(0x1f) + u"c"_s + QChar(0xfffe) + QChar(0xffff) +
                              QChar(0xd800) + u"d"_s + QChar(0xdc00);
    const QString replaced = u"a\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFDd\uFFFD"_s;
    const Element element = MQXMLElement::elementWithValue(u"a"_s, forbidden);
    element->addParameter(u"v"_s, forbidden);
    const Element read = MQXMLReader::elementForData(element->toXML(std::nullopt).toUtf8());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value(), replaced);
    EXPECT_EQ(read->valueForParameter(u"v"_s), replaced);
}

TEST(MQXMLElementTest, DeepTreesAreSearchedAndDestroyedWithoutRecursion)
{
    // At 100000 levels, a destructor or search that called itself for each level would be likely
    // to overflow the stack.
    Element root = chain(100'000);
    const MQXMLElement::Elements found = root->findElements(u"leaf"_s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front()->children(), std::nullopt);
    // The root is tagged "n" too but is not tested itself, so its first child is the answer.
    EXPECT_EQ(root->findFirstElement(u"n"_s), root->children()->front());

    // A subtree held elsewhere outlives the tree with all its levels.
    Element kept = root->children()->front()->children()->front();
    // Taking the tree apart has to stop at "kept", which is still owned here; the search below
    // needs the levels under it.
    root.reset();
    EXPECT_EQ(kept->findElements(u"leaf"_s), found);
    kept.reset();
}

TEST(MQXMLElementTest, DeepTreesAreWrittenWithoutRecursion)
{
    // On a small stack, where one frame per level would overflow.
    const int depth = 2'000;
    const Element root = chain(depth);
    QString xml;
    QThread* writer = QThread::create([&] { xml = root->toXML(std::nullopt); });
    // 256 KiB over 2000 levels leaves about 131 bytes a level.
    writer->setStackSize(256 * 1024);
    writer->start();
    // The thread writes to xml through a reference, so it has to finish before xml is read.
    ASSERT_TRUE(writer->wait(QDeadlineTimer(300'000)));
    delete writer;
    // The 1999 outer elements take an opening and a closing line each, and the leaf takes one: 2 *
    // 1999 + 1 = 3999.
    EXPECT_EQ(xml.count(u'\n'), 2 * depth - 1);
    EXPECT_TRUE(xml.contains(QString(2 * (depth - 1), u' ') + u"<leaf></leaf>\n"_s));
    EXPECT_TRUE(xml.endsWith(u"  </n>\n</n>\n"_s));
}

}
