// Reading a generated 50 MB XML document into an MQXMLElement tree, against the floor of the
// same expat parser reporting to a delegate that does nothing, measured in the same run.
// Time comes from Google Benchmark. Memory is measured in a fresh process of this program per
// reader ("--peak floor" or "--peak tree"): the growth of its peak resident size (VmHWM)
// while parsing, and for the tree also the resident size that holding the finished tree adds
// and an estimate of the tree's own size from its objects and strings. Prints the medians,
// the memory figures and their ratios at the end; the other arguments go to Google Benchmark.
#include "BenchmarkSamples.h"
#include "MQXMLReader.h"
#include "ProcessStatus.h"
#include "XmlEventParser.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr qsizetype kDocumentSize = 50'000'000;

// Records with attributes, nested elements, text and entity references, as one reservation
// so that making it leaves no freed memory behind for the parse to reuse.
QByteArray makeDocument()
{
    QByteArray document;
    document.reserve(kDocumentSize + 4096);
    document.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog version=\"3\">\n");
    for (qsizetype index = 0; document.size() < kDocumentSize; ++index) {
        const QByteArray number = QByteArray::number(index);
        document.append("  <record id=\"").append(number).append("\" kind=\"sample\" state=\"active\">\n");
        document.append("    <name>Record number ").append(number).append(" of the catalogue</name>\n");
        document.append("    <value unit=\"m\">").append(QByteArray::number(double(index % 1000) / 8)).append("</value>\n");
        document.append("    <note>Measured &amp; checked &lt;twice&gt;, then filed</note>\n");
        document.append("  </record>\n");
    }
    document.append("</catalog>\n");
    return document;
}

const QByteArray& document()
{
    static const QByteArray made = makeDocument();
    return made;
}

class EmptyDelegate : public XmlEventParserDelegate {
public:
    void elementStarted(const QString&, const XmlAttributes&) override {}
    void elementEnded(const QString&) override {}
    void charactersFound(QStringView) override {}
};

void expatFloor(benchmark::State& state)
{
    EmptyDelegate delegate;
    for (auto _ : state) {
        XmlEventParser parser(delegate);
        bool parsed = parser.parse(document());
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * document().size());
}

void readTree(benchmark::State& state)
{
    for (auto _ : state) {
        MQXMLElement::Element root = MQXMLReader::elementForData(document());
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * document().size());
}

void registerBenchmarks()
{
    const auto configure = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(false);
    };
    configure(benchmark::RegisterBenchmark("ExpatFloor", expatFloor));
    configure(benchmark::RegisterBenchmark("MQXMLReader", readTree));
}

// The bytes the tree's objects and strings take from the allocator, each string counted once
// however many elements share it.
qint64 estimatedTreeSize(const MQXMLElement::Element& root)
{
    constexpr qint64 kAllocationOverhead = 16;
    constexpr qint64 kControlBlock = 16;
    constexpr qint64 kStringHeader = 16;
    QSet<const void*> strings;
    qint64 total = 0;
    const auto countString = [&](const std::optional<QString>& text) {
        if (text && !text->isNull() && !strings.contains(text->constData())) {
            strings.insert(text->constData());
            total += kStringHeader + (text->capacity() + 1) * 2 + kAllocationOverhead;
        }
    };
    const auto countList = [&](const std::optional<MQXMLElement::Elements>& list) {
        if (list)
            total += qint64(list->capacity() * sizeof(MQXMLElement::Element)) + kAllocationOverhead;
    };
    std::vector<const MQXMLElement*> pending{root.get()};
    while (!pending.empty()) {
        const MQXMLElement* element = pending.back();
        pending.pop_back();
        total += qint64(sizeof(MQXMLElement)) + kControlBlock + kAllocationOverhead;
        countString(element->tag());
        countString(element->value());
        countList(element->children());
        countList(element->params());
        for (const auto* list : {&element->children(), &element->params()}) {
            if (*list) {
                for (const MQXMLElement::Element& child : **list)
                    pending.push_back(child.get());
            }
        }
    }
    return total;
}

// The child process: parse once and print "peak held estimate" in bytes.
int measureMemory(const char* mode)
{
    const QByteArray& bytes = document();
    const qint64 before = processStatusBytes("VmRSS");
    qint64 held = 0;
    qint64 estimate = 0;
    if (std::strcmp(mode, "floor") == 0) {
        EmptyDelegate delegate;
        XmlEventParser parser(delegate);
        if (!parser.parse(bytes))
            return 1;
    } else {
        const MQXMLElement::Element root = MQXMLReader::elementForData(bytes);
        if (!root)
            return 1;
        held = processStatusBytes("VmRSS") - before;
        estimate = estimatedTreeSize(root);
    }
    std::printf("%lld %lld %lld\n", static_cast<long long>(processStatusBytes("VmHWM") - before),
                static_cast<long long>(held), static_cast<long long>(estimate));
    return 0;
}

struct Memory {
    double peak = 0;
    double held = 0;
    double estimate = 0;
};

std::optional<Memory> memoryOf(const char* mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), {QStringLiteral("--peak"), QString::fromUtf8(mode)});
    if (!child.waitForFinished(10 * 60 * 1000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    return Memory{fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble()};
}

void printSummary(const BenchmarkSamples& reporter)
{
    constexpr double kMegabyte = 1024.0 * 1024.0;
    std::printf("\nReading a %.1f MB document (medians):\n", double(document().size()) / 1e6);
    const std::optional<double> floor = reporter.medianTime("ExpatFloor");
    const std::optional<double> tree = reporter.medianTime("MQXMLReader");
    if (floor && tree)
        std::printf("  time    MQXMLReader %8.1f ms   expat floor %8.1f ms   ratio %5.2f\n", *tree, *floor,
                    *tree / *floor);
    const std::optional<Memory> floorMemory = memoryOf("floor");
    const std::optional<Memory> treeMemory = memoryOf("tree");
    if (!floorMemory || !treeMemory) {
        std::printf("  memory  not measured\n");
        return;
    }
    std::printf("  memory  peak growth: MQXMLReader %7.1f MB   expat floor %5.1f MB\n", treeMemory->peak / kMegabyte,
                floorMemory->peak / kMegabyte);
    std::printf("          the tree held: %7.1f MB resident, %7.1f MB estimated from its objects and strings\n",
                treeMemory->held / kMegabyte, treeMemory->estimate / kMegabyte);
    std::printf("          peak growth / tree held %5.2f   peak growth / tree estimate %5.2f\n",
                treeMemory->peak / treeMemory->held, treeMemory->peak / treeMemory->estimate);
}

}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--peak") == 0)
        return measureMemory(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Make the document before anything is timed.
    document();
    registerBenchmarks();
    BenchmarkSamples reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter);
    return 0;
}
